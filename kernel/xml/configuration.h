/*
 * Declares a parse-error record and the configuration object built around one DOM document. Loads
 * fill the document, the root name and the file name, and the gets, puts, node queries and saves
 * all work on that shared state. The typed accessors come from one macro, so each value kind
 * offers the same trio of calls. Unsaved changes are tracked by a single flag that callers can
 * also set by hand. Nothing is written on destruction, so a changed document has to be saved or
 * closed first.
 */
#pragma once
// Kelo::xml::CConfiguration: the XML configuration document. A value lives in
// the text of the element /root/section/key; typed gets return a default when
// it is missing or malformed, typed puts create the elements and mark the
// document modified. Saving replaces the file through a temporary file.

#include <cstdint>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo::xml {

class KELOBASE_API LoadErrorInfo {
 public:
  // The defaults describe a record without an error position. -1 stands for an unknown line or
  // position, since 0 could be mistaken for a real one.
  int32_t code = 0;
  int32_t line = -1;
  int32_t position = -1;
  CKeloString reason;
  CKeloString source;

  LoadErrorInfo() = default;
  void clear();
  // Overload for parser failures; only this form receives a parse_error from which a line and
  // position can be taken.
  void setInfo(const char16_t* path, const dom::parse_error& error);
  // Overload for failures that come with a plain message and therefore no position in the text.
  void setInfo(const char16_t* path, const char16_t* text);
  CKeloString getMessage() const;
};

class KELOBASE_API CConfiguration {
 public:
  CConfiguration() = default;
  // Memberwise copy: the copy gets its own file name, root name and modified flag, so calling
  // modify on one object leaves the flag of the other as it was.
  CConfiguration(const CConfiguration&) = default;
  CConfiguration& operator=(const CConfiguration&) = default;
  // Virtual, so derived configurations can be deleted through a base pointer. It does not call
  // closeDocument, so changes still pending at this point are not written to the file.
  virtual ~CConfiguration() = default;

  // True while a document is held. It says nothing about whether the document has been changed or
  // has a file name.
  operator explicit_bool_type() const noexcept { return make_explicit_bool(bool(m_document)); }  // NOLINT

  // This getter and the two below return references to members. They show the new value after a
  // later load or rename, so copy the value if the old one is still needed.
  const CKeloString& rootNodeName() const { return m_rootNodeName; }
  const pathname& fileName() const { return m_fileName; }
  const dom::document& document() const { return m_document; }
  bool is_modified() const { return m_modified; }
  // Sets the flag only, without saving. Passing true makes an otherwise untouched document count
  // as changed; passing false makes closeDocument treat it as having nothing to save.
  void modify(bool value) { m_modified = value; }
  // Changes only the remembered path: nothing is loaded or written, and the modified flag keeps
  // its value.
  void set_fileName(const pathname& path) { m_fileName = path; }

  bool loadDocument(const pathname& path, LoadErrorInfo* error, bool create, bool if_exists, const char16_t* root);
  bool loadDocument(const pathname& path, const ioXmlParam& param, LoadErrorInfo* error, bool create, bool if_exists,
                    const char16_t* root);
  bool ensureDocument(const pathname& path, bool create, bool if_exists, const char16_t* root);
  bool ensureDocument(const pathname& path, const ioXmlParam& param, bool create, bool if_exists,
                      const char16_t* root);
  // Takes the XML from memory, so there is no path argument to name a file for later saves.
  bool loadDocument(const xbuffer& buffer, LoadErrorInfo* error, const char16_t* root);
  bool createDocument(const pathname& path, LoadErrorInfo* error, const char16_t* root);
  // Saves a modified document to its file, then drops it. False when that
  // save failed: the changes are then lost, and the caller is told so.
  bool closeDocument(bool discard);
  // Const although saving concerns the modified flag, which is why m_modified is mutable.
  bool saveDocument() const;
  // param is a pointer here, so a caller can pass null when it has no ioXmlParam to give.
  bool saveDocument(const pathname& path, const ioXmlParam* param) const;

  // Nodes.
  dom::node getSectionNode(const char16_t* section, bool create) const;
  dom::node createElement(const char16_t* name) const;
  dom::node_list queryNodes(const char16_t* path) const;
  dom::node queryNode(const char16_t* path) const;
  dom::node_list selectNodes(const char16_t* section) const;
  dom::node_list selectNodes(const char16_t* section, const char16_t* key) const;
  dom::node selectNode(const char16_t* section) const;
  dom::node selectNode(const char16_t* section, const char16_t* key) const;

  // Values.
  CKeloString getString(const char16_t* section, const char16_t* key, const char16_t* def) const;
  // The extra found pointer lets a caller tell a stored value that happens to equal def from a
  // missing one, which the shorter overload cannot show.
  CKeloString getString(const char16_t* section, const char16_t* key, bool* found, const char16_t* def) const;
  bool putString(const char16_t* section, const char16_t* key, const char16_t* text);
  bool getStrings(const char16_t* section, const char16_t* key, std::vector<CKeloString>& out, bool trim) const;

// For example, KELO_CONFIG_KIND(Int, int) declares getInt with a default, getInt with found and a
// default, and putInt. The kind is part of the method name because value types repeat: ULong and
// Color are both uint32_t, and PathName and Url are both pathname, so plain overloads on the type
// would collide.
#define KELO_CONFIG_KIND(NAME, T)                                                                 \
  T get##NAME(const char16_t* section, const char16_t* key, const T& def) const;                  \
  T get##NAME(const char16_t* section, const char16_t* key, bool* found, const T& def) const;     \
  bool put##NAME(const char16_t* section, const char16_t* key, const T& value);
  // To add a kind, add a line here and define its three methods. Color4ub and Color4RGB share a
  // value type but stay separate methods, so read a key with the kind that wrote it.
  KELO_CONFIG_KIND(Bool, bool)
  KELO_CONFIG_KIND(Char, char)
  KELO_CONFIG_KIND(SChar, signed char)
  KELO_CONFIG_KIND(UChar, unsigned char)
  KELO_CONFIG_KIND(Short, short)
  KELO_CONFIG_KIND(UShort, unsigned short)
  KELO_CONFIG_KIND(Int, int)
  KELO_CONFIG_KIND(Long, int32_t)
  KELO_CONFIG_KIND(UInt, unsigned)
  KELO_CONFIG_KIND(ULong, uint32_t)
  KELO_CONFIG_KIND(Int64, int64_t)
  KELO_CONFIG_KIND(UInt64, uint64_t)
  KELO_CONFIG_KIND(Float, float)
  KELO_CONFIG_KIND(Double, double)
  KELO_CONFIG_KIND(Color, uint32_t)
  KELO_CONFIG_KIND(Color3ub, color_3<unsigned char>)
  KELO_CONFIG_KIND(Color4ub, color_4<unsigned char>)
  KELO_CONFIG_KIND(Color4RGB, color_4<unsigned char>)
  KELO_CONFIG_KIND(Color3f, color_3<float>)
  KELO_CONFIG_KIND(Color4f, color_4<float>)
  KELO_CONFIG_KIND(LineStyle, shape_line_style)
  KELO_CONFIG_KIND(FillStyle, shape_fill_style)
  KELO_CONFIG_KIND(LatLon, latlon)
  KELO_CONFIG_KIND(LatLonAlt, latlonalt)
  KELO_CONFIG_KIND(Angle2d, angle_2<double>)
  KELO_CONFIG_KIND(Degree2d, degree_2<double>)
  KELO_CONFIG_KIND(CoordinateSystem, CoordinateSystem)
  KELO_CONFIG_KIND(Point, point2i)
  KELO_CONFIG_KIND(Size, size2i)
  KELO_CONFIG_KIND(Point2d, point_2<double>)
  KELO_CONFIG_KIND(Guid, GUID)
  KELO_CONFIG_KIND(PathName, pathname)
  KELO_CONFIG_KIND(Url, pathname)
#undef KELO_CONFIG_KIND
  // Times: the stored text must hold the components that mask selects as
  // expected; written in a fixed format of the time minus the bias.
  systime getSysTime(const char16_t* section, const char16_t* key, int mask, int expected, const systime& def) const;
  // Has as many parameters as the found overload below; only the type of the third argument,
  // milliseconds or bool*, selects between them.
  systime getSysTime(const char16_t* section, const char16_t* key, milliseconds bias, int mask, int expected,
                     const systime& def) const;
  systime getSysTime(const char16_t* section, const char16_t* key, bool* found, int mask, int expected,
                     const systime& def) const;
  bool putSysTime(const char16_t* section, const char16_t* key, const systime& time, dtfmt format);
  bool putSysTime(const char16_t* section, const char16_t* key, const systime& time, milliseconds bias,
                  dtfmt format);
  CKeloString getFontFace(const char16_t* section, const char16_t* key, const char16_t* def) const;
  CKeloString getFontFace(const char16_t* section, const char16_t* key, bool* found, const char16_t* def) const;

  bool deleteEntry(const char16_t* section, const char16_t* key);
  bool deleteEntries(const char16_t* section, const char16_t* key);
  bool deleteSection(const char16_t* section);
  bool deleteChildren(const char16_t* section);

 protected:
  // The two getNode overloads are told apart by their last argument: textNodeValue receives a
  // value and the result is a bool, while the bool& form returns the node itself.
  bool getNode(const char16_t* section, const char16_t* key, textNodeValue& value) const;
  dom::node getNode(const char16_t* section, const char16_t* key, bool& existed) const;

 private:
  // Here param is a pointer, unlike the reference in the public overloads, so a load without
  // ioXmlParam can be expressed as null.
  bool loadFile(const pathname& path, const ioXmlParam* param, LoadErrorInfo* error, bool create, bool if_exists,
                const char16_t* root);
  dom::document loadXml(const pathname& path, const ioXmlParam* param, LoadErrorInfo& error) const;
  bool checkRoot(const pathname& path, LoadErrorInfo* error, const char16_t* root);
  dom::document newDocument(const char16_t* root) const;
  bool saveTo(const pathname& path, const ioXmlParam* param) const;
  CKeloString sectionPath(const char16_t* section) const;
  CKeloString keyPath(const char16_t* section, const char16_t* key) const;

  pathname m_fileName;
  CKeloString m_rootNodeName;
  dom::document m_document;
  // Mutable so that const members, the save methods among them, can change it. A const
  // CConfiguration is therefore not guaranteed to keep the same flag.
  mutable bool m_modified = false;
};

}  // namespace Kelo::xml

namespace Kelo {
// Adds the "license" elements of the section "licenses" ("brief" = title) to
// the component notices (see GetLicenseData).
KELOBASE_API bool AddLicenseData(const xml::CConfiguration& conf);
}  // namespace Kelo
