#pragma once
// Small plain aggregates (points, rectangles, angles, colours) shared by the
// parsers, the projections, the viewers and the XML forms. Member order is
// part of the interface between the libraries.

#include <cstdint>

namespace Kelo {

enum sign_type : int { sign_negative = -1, sign_zero = 0, sign_positive = 1 };

template <class A, class B, class C>
struct triplet {
  A first;
  B second;
  C third;
};

template <class T>
struct point_2 {
  T x;
  T y;
};

template <class T>
struct point_3 {
  T x;
  T y;
  T z;
};

template <class T>
struct vector_3 {
  T x;
  T y;
  T z;
};

// A projection's plane is stored as (-w, -h) to (w, h).
template <class T>
struct rect_2 {
  point_2<T> min;
  point_2<T> max;
};

// An angle in radians.
template <class T>
struct angle_2 {
  T value;
};

// An angle in degrees.
template <class T>
struct degree_2 {
  T value;
};

// Window coordinates of the mouse handlers.
struct point2i {
  std::int32_t x;
  std::int32_t y;
};

// Window extents, the companion of point2i.
struct size2i {
  std::int32_t cx;
  std::int32_t cy;
};

// Window rectangles as the profile files store them.
struct rect2i {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

template <class T>
struct color_3 {
  T red;
  T green;
  T blue;
};

template <class T>
struct color_4 {
  T red;
  T green;
  T blue;
  T alpha;
};

}  // namespace Kelo
