#pragma once
// Walking the KML documents that plug-ins hold: a traversable offers each of
// its documents to a handler; the UI manager keeps the registered
// traversables and walks them all for the KML tools.
#include "kernel/foundation/intrusive_ptr.h"
#include "ui/keloview_export.h"

namespace Kelo {

namespace KML {
class Kml;
}

class KELOVIEW_API IKeloKmlTraverseHandler {
 public:
  virtual ~IKeloKmlTraverseHandler();
  // Called once per document; false stops the walk.
  virtual bool OnTraverse(const intrusive_ptr<KML::Kml>& document) = 0;
};

class KELOVIEW_API IKeloKmlTraversable {
 public:
  virtual ~IKeloKmlTraversable();
  // Offers the documents in order; false when the handler stopped the walk
  // (the UI manager then asks no further traversable).
  virtual bool Traverse(IKeloKmlTraverseHandler& handler) = 0;
};

}  // namespace Kelo
