#pragma once
// What a view that draws drawables (glshape) offers them: a drawable tells
// the view it is attached to when it arrives, changes what it shows (its
// visibility, an item's style or visibility) and when it leaves (detach or destruction). The view then asks each drawable
// for its geometry (glshape::geometry) when it draws.
#include <memory>
#include <string>

namespace Kelo {
class glshape;
}

namespace Kelo::draw {

struct part_model;

class shape_registry {
 public:
  virtual void shape_attached(glshape* shape) = 0;
  virtual void shape_changed(glshape* shape) = 0;
  virtual void shape_detached(glshape* shape) = 0;
  // The model of that name in the view's parts library; none by default.
  virtual std::shared_ptr<const part_model> find_part(const std::u16string&) const { return nullptr; }

 protected:
  ~shape_registry() = default;
};

}  // namespace Kelo::draw
