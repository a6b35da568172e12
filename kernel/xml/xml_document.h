#pragma once
// XML documents: creating, saving and loading them (plain indented UTF-8, or
// packed as the one encrypted entry of a marked zip archive), building nodes,
// selecting nodes by path and turning a node back into a path.
//
// Failing DOM operations raise Kelo::dom::dom_error; the selection helpers
// and getXPathFromNode catch it, log it and return nothing.

#include <cstdint>
#include <optional>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo::xml {

using dom::attribute_map;
using dom::document;
using dom::dom_error;
using dom::node;
using dom::node_list;

// The caller's parameters of the packed form; saving and loading a file must
// use the same record.
struct ioXmlParam {
  GUID entryId;                  // its text names the archive's one entry
  uint32_t passwordSource[4];    // material of the entry password
  uint32_t headMark;             // written over the first local header's signature
  uint32_t tailMark;             // written over the end record's signature
};

// The leading character of every entry password. A setting rather than a
// constant of the code; the default is the one files were always written with.
KELOBASE_API char entryPasswordLead();
KELOBASE_API void setEntryPasswordLead(char lead);

// 17 characters and a terminating zero.
KELOBASE_API void buildEntryPassword(const uint32_t (&source)[4], char (&password)[18]);

KELOBASE_API document createDocument(const char16_t* encoding);
// Indented UTF-8, written through a temporary file; raises dom_error when the
// file cannot be written.
KELOBASE_API void saveDocument(const document& doc, const pathname& path);
// Packed form; false when the archive cannot be built or the file written.
KELOBASE_API bool saveDocument(const document& doc, const pathname& path, const ioXmlParam& param);
// Packed or plain; false when the file cannot be read or unpacked or fails to
// parse (the parse error stays in the document).
KELOBASE_API bool loadDocument(document& doc, const pathname& path, const ioXmlParam& param);

KELOBASE_API void appendRootElement(const document& doc, const node& element);
KELOBASE_API node createChildElement(const document& doc, const node& parent, const char16_t* name);
KELOBASE_API node createTextElement(const document& doc, const char* name, const char* text);
KELOBASE_API node createTextElement(const document& doc, const char16_t* name, const char16_t* text);
KELOBASE_API node createTextElement(const document& doc, const char16_t* name, const char* text);
KELOBASE_API node createAttribute(const document& doc, const char* name, const char* value);
KELOBASE_API node createAttribute(const document& doc, const char16_t* name, const char16_t* value);
KELOBASE_API node createAttribute(const document& doc, const char16_t* name, const char* value);
KELOBASE_API void copyAttributes(const document& doc, const node& source, const node& target);

// nullopt when the attribute is missing.
KELOBASE_API std::optional<CKeloString> getAttributeText(const attribute_map& map, const char16_t* name);
KELOBASE_API bool getAttributeBool(const attribute_map& map, const char16_t* name, bool def);

KELOBASE_API node_list queryNodes(const node& from, const char16_t* path);
KELOBASE_API node_list selectNodes(const node& from, const char16_t* path);
KELOBASE_API node queryNode(const node& from, const char16_t* path);
KELOBASE_API node selectNode(const node& from, const char16_t* path);
KELOBASE_API long safeGetLength(const node_list& list);
KELOBASE_API node findElement(const node& element, const char16_t* name);

KELOBASE_API CKeloString escapeXPathString(const char16_t* text);
KELOBASE_API CKeloString getXPathFromNode(node n);

}  // namespace Kelo::xml
