#pragma once
// What a view that draws drawables (glshape) offers them: a drawable tells
// the view it is attached to when it arrives, changes its visibility and
// when it leaves (detach or destruction). The view then asks each drawable
// for its geometry (glshape::geometry) when it draws.
namespace Kelo {
class glshape;
}

namespace Kelo::draw {

class shape_registry {
 public:
  virtual void shape_attached(glshape* shape) = 0;
  virtual void shape_changed(glshape* shape) = 0;
  virtual void shape_detached(glshape* shape) = 0;

 protected:
  ~shape_registry() = default;
};

}  // namespace Kelo::draw
