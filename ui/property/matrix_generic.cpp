/*
 * Gives the handler-driven matrix control its out-of-line destructor.
 */
#include "ui/property/matrix_generic.h"

namespace Kelo {

CKeloGenericMatrixCtrl::~CKeloGenericMatrixCtrl() = default;

}  // namespace Kelo
