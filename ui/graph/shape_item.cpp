/*
 * Gives the answers a shape item has until its class overrides them: queries return false and
 * leave their output arguments alone, and UpdateVisible changes nothing.
 */
#include "ui/graph/shape_item.h"

namespace Kelo {

CKeloShapeItemImpl::~CKeloShapeItemImpl() = default;

bool CKeloShapeItemImpl::IconImageIndex(bool, const IconIndices&, int&) const { return false; }
bool CKeloShapeItemImpl::GeometryTypeAndColor(GeometryType&, uint32_t&) const { return false; }
bool CKeloShapeItemImpl::IsVisible() const { return false; }
bool CKeloShapeItemImpl::IsRadio() const { return false; }
void CKeloShapeItemImpl::UpdateVisible(bool) {}

}  // namespace Kelo
