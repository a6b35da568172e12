#pragma once
// Boost.Geometry, the independent oracle of the polygon tests and the
// geometry benchmark. Boost 1.74's own math headers include a header that
// Boost has deprecated, which printed a note into every build.

#if __has_include(<boost/geometry.hpp>)
#define KELO_HAVE_BOOST_GEOMETRY 1
#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/segment.hpp>
#endif
