#pragma once
// Colour tables: a one-pixel-high 24-bit image whose columns run from the
// colour of a range's minimum to that of its maximum. A definition names one
// table and its image file; the manager holds the tables a configuration
// lists, keyed by name, with the folders their image files are looked for in.
#include <map>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/xml/xml_node_access.h"
#include "ui/keloview_export.h"

namespace Kelo {

namespace xml {
class CConfiguration;
}

class KELOVIEW_API CKeloColorTableDefImpl : public reference_counter_impl<CKeloColorTableDefImpl> {
 public:
  // Wider images are refused: no table needs that many steps.
  static constexpr int max_width = 65535;

  CKeloColorTableDefImpl() = default;
  virtual ~CKeloColorTableDefImpl() = default;

  // The attributes of one "colorTable" element, then the image. False when
  // "name" or "filename" is missing or the image fails.
  bool Load(const std::vector<pathname>& search_paths, const CXmlAttributeReader& attributes);
  // The image from the first search path that holds the file.
  bool LoadImageW(const std::vector<pathname>& search_paths);
  // The built-in table: blue to red through cyan, green and yellow.
  bool CreateDefault(const CKeloString& name);
  // Copies every field; the images share the other's buffers.
  void Copy(const CKeloColorTableDefImpl& other);

  // Whether the image is this table's mirror image (by buffer, not by pixels).
  virtual bool IsReverseImage(const image_buffer& image) const;
  // "colorTable" and, for the mirror image, "reverse".
  virtual void SaveActual(const CXmlAttributeWriter& writer, const image_buffer& image) const;
  // "name", "filename" and, for the mirror image, "reverse".
  virtual void SaveActual(const CXmlNodeWriter& writer, const image_buffer& image) const;

  bool operator==(const CKeloColorTableDefImpl& o) const {
    return name == o.name && filename == o.filename && minValue == o.minValue && maxValue == o.maxValue &&
           discrete == o.discrete;
  }
  bool operator!=(const CKeloColorTableDefImpl& o) const { return !(*this == o); }

  CKeloString name;
  pathname filename;
  image_buffer image;
  image_buffer reverseImage;
  CKeloString minValue;
  CKeloString maxValue;
  bool discrete = false;

 private:
  bool CreateReverseImage();
};

using CKeloColorTableDefPtr = intrusive_ptr<CKeloColorTableDefImpl>;

class KELOVIEW_API IKeloColorTableDefFinder {
 public:
  virtual CKeloColorTableDefPtr Find(const CKeloString& name) const = 0;

 protected:
  ~IKeloColorTableDefFinder() = default;
};

class KELOVIEW_API IKeloColorTableDefEnumerator {
 public:
  // Null at the end.
  virtual CKeloColorTableDefPtr Next() = 0;

 protected:
  ~IKeloColorTableDefEnumerator() = default;
};

// Keys in ascending ordinal order of their UTF-16 units.
struct color_table_key_less {
  bool operator()(const CKeloString& a, const CKeloString& b) const {
    return std::u16string_view(a.GetString(), size_t(a.GetLength())) <
           std::u16string_view(b.GetString(), size_t(b.GetLength()));
  }
};

class KELOVIEW_API CKeloColorTableDefMgr : public IKeloColorTableDefFinder {
 public:
  using Map = std::map<CKeloString, CKeloColorTableDefPtr, color_table_key_less>;

  class KELOVIEW_API CEnumerator : public IKeloColorTableDefEnumerator {
   public:
    explicit CEnumerator(const CKeloColorTableDefMgr& mgr) : m_pos(mgr.Defs().begin()), m_end(mgr.Defs().end()) {}
    CKeloColorTableDefPtr Next() override { return m_pos == m_end ? CKeloColorTableDefPtr() : (m_pos++)->second; }

   private:
    Map::const_iterator m_pos, m_end;
  };

  CKeloColorTableDefMgr() = default;
  // Copies share the definitions.
  CKeloColorTableDefMgr(const CKeloColorTableDefMgr&) = default;
  CKeloColorTableDefMgr(CKeloColorTableDefMgr&&) = default;
  CKeloColorTableDefMgr& operator=(const CKeloColorTableDefMgr&) = default;
  CKeloColorTableDefMgr& operator=(CKeloColorTableDefMgr&&) = default;
  virtual ~CKeloColorTableDefMgr() = default;

  void AddBasePath(const pathname& path) {
    if (!path.empty()) m_paths.push_back(path);
  }
  void ClearBasePath() { m_paths.clear(); }
  const std::vector<pathname>& BasePaths() const { return m_paths; }

  // The "colorTables" element of the configuration; whether any table is known.
  bool Load(const xml::CConfiguration& config);
  // The built-in table under the name, only into an empty manager.
  bool CreateDefault(const CKeloString& name);
  CKeloColorTableDefPtr Find(const CKeloString& name) const override;
  // The default name's table, else the one with the smallest key.
  CKeloColorTableDefPtr GetDefaultColorTableDef() const;
  CKeloColorTableDefPtr FindByFileName(const pathname& path) const;
  // A known table of that file, or a new one stored under "colorTable(n)".
  CKeloColorTableDefPtr LoadColorTable(const pathname& path, const CKeloString& name);
  const Map& Defs() const { return m_defs; }
  const CKeloString& DefaultName() const { return m_defaultName; }

 private:
  Map m_defs;
  std::vector<pathname> m_paths;
  CKeloString m_defaultName;
};

}  // namespace Kelo
