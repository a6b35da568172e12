#pragma once
// Kelo::IKeloShapeManager: the files a plug-in keeps open in the GUI (KML
// documents, Shapefile layers, point data), as the rest of the program
// reaches them through the UI manager.
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo {

namespace KML {
class Kml;
}
namespace SHP {
class Shape;
}
class LPData;

class KELOVIEW_API IKeloShapeManager {
 public:
  using kml_list_t = std::vector<intrusive_ptr<KML::Kml>>;
  using shape_list_t = std::vector<intrusive_ptr<SHP::Shape>>;
  using lpdata_list_t = std::vector<intrusive_ptr<LPData>>;

  virtual ~IKeloShapeManager();
  // In load order.
  virtual const kml_list_t& kml_list() const = 0;
  virtual const shape_list_t& shape_list() const = 0;
  virtual const lpdata_list_t& lpdata_list() const = 0;
  // Loads a file of the type "KML", "SHP" or "LP" (exactly so) without
  // moving the view; true when it was loaded.
  virtual bool LoadFile(const pathname& path, const char16_t* type) = 0;
  // Asks to save each changed KML document; false when the user cancels.
  virtual bool QueryClose() = 0;
  // Closes everything without asking and clears the changed flag.
  virtual void RemoveAll() = 0;
  // Whether the set of open items changed since the owner reset the flag.
  virtual bool GetChanged() const = 0;
  virtual void SetChanged(bool changed) = 0;
};

}  // namespace Kelo
