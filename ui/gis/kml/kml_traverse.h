#pragma once
// Walking the KML documents that plug-ins hold: a traversable offers its
// documents to a handler; the UI manager keeps the registered traversables.
// The least the UI manager's registry needs; the handler's operations belong
// to the KML tools.
#include "ui/keloview_export.h"

namespace Kelo {

class IKeloKmlTraverseHandler;

class KELOVIEW_API IKeloKmlTraversable {
 public:
  virtual ~IKeloKmlTraversable();
  // False stops the walk over the other traversables.
  virtual bool traverse_kml(IKeloKmlTraverseHandler* handler) = 0;
};

}  // namespace Kelo
