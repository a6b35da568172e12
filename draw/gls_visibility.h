#pragma once
// Hiding a drawing for a while: a glsSaveVisible hides its object while it
// lives and gives the object its former visibility back when destroyed.
#include <memory>

#include "draw/kelodraw_export.h"

namespace Kelo {

class glshape;

class KELODRAW_API glsVisibilityObject {
 public:
  virtual ~glsVisibilityObject();
  virtual bool is_visible() const = 0;
  virtual void set_visible(bool visible) = 0;
  // Another object standing for the same drawing.
  virtual std::unique_ptr<glsVisibilityObject> clone() const = 0;
};

// A drawable as a visibility object.
class KELODRAW_API glsShapeVisibility : public glsVisibilityObject {
 public:
  explicit glsShapeVisibility(glshape& shape) : m_shape(shape) {}
  bool is_visible() const override;
  void set_visible(bool visible) override;
  std::unique_ptr<glsVisibilityObject> clone() const override;

 private:
  glshape& m_shape;
};

class KELODRAW_API glsSaveVisible {
 public:
  // A null object is allowed and does nothing.
  explicit glsSaveVisible(glsVisibilityObject* object);
  ~glsSaveVisible();
  glsSaveVisible(const glsSaveVisible&) = delete;
  glsSaveVisible& operator=(const glsSaveVisible&) = delete;

 private:
  glsVisibilityObject* m_object;
  bool m_was_visible = false;
};

}  // namespace Kelo
