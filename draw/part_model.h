#pragma once
// A 3-D model of the view's parts library: triangles in model metres
// (x east, y north, z up, as a placed model's bounds), each vertex with a
// colour. Models are read from Wavefront OBJ text: "v x y z [r g b]"
// (colours 0 to 1; grey without), "f a b c ..." with 1-based or negative
// vertex numbers in the "v", "v/t", "v/t/n" and "v//n" forms (polygons
// are cut into fans); every other statement is passed over.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/kelodraw_export.h"

namespace Kelo::draw {

struct part_model {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<uint8_t, 3>> colours;  // one per vertex
  std::vector<uint32_t> triangles;              // three vertex numbers each, counter-clockwise seen from outside
  std::array<float, 3> min{0, 0, 0}, max{0, 0, 0};
};

// Limits of one model file.
inline constexpr size_t part_model_max_bytes = size_t(64) << 20;
inline constexpr size_t part_model_max_vertices = size_t(1) << 22;
inline constexpr size_t part_model_max_triangles = size_t(1) << 22;

// False with "line N: reason" for text that is not such a model (a number
// that does not parse, a vertex number out of range, a face of fewer than
// three vertices, too many vertices or triangles, no triangle at all).
KELODRAW_API bool parse_part_model(std::string_view text, part_model& out, std::string& error);

// The models by name. load reads the folders (separated by ';') for the
// list file (a name without a folder is looked for in each folder in turn;
// an absolute path is taken as it is): one part a line, "name=file" or
// "file" (named by the file's name without its extension), blank lines and
// lines starting with '#' or ';' passed over. An empty list takes every
// ".obj" file of the folders. Files of a part are found as the list file is.
// replace: the models loaded before go first. False when a listed part
// could not be loaded or nothing was; errors names each file and line.
class KELODRAW_API parts_library {
 public:
  bool load(const std::string& paths, const std::string& list, bool replace, std::string& errors);
  std::shared_ptr<const part_model> find(const std::u16string& name) const;
  size_t size() const { return m_models.size(); }

 private:
  std::vector<std::pair<std::u16string, std::shared_ptr<const part_model>>> m_models;
};

}  // namespace Kelo::draw
