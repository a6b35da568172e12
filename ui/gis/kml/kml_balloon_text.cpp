// The text of a feature's balloon: the balloon style's text with its
// "$[...]" entities replaced, or a default made of the name, description,
// extended data and links to attached files; and the walk of a balloon
// request down the tree to its feature.
#include "ui/gis/kml/kml_balloon.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_features.h"

namespace Kelo::KML {
namespace {

bool is_separator(char16_t c) { return c == u'/' || c == u':'; }

const char16_t k_attached_box_style[] =
    u"height: 100px; overflow: auto; padding: 3px; background: #fffffc; border-left: 1px solid #808080; "
    u"border-top: 1px solid #808080; border-right: 1px solid #c0c0c0; border-bottom: 1px solid #c0c0c0; "
    u"word-break: keep-all; white-space: nowrap; ";

}  // namespace

CKeloString Feature::get_data(const CKeloString& entity) const {
  // The fixed names match case and all, and come before extended data: a data item called "name"
  // is not reached through this overload. Plain text is escaped on the way out, while a
  // description that looks like HTML goes in as markup.
  if (entity == u"name") return HtmlEscape(name);
  if (entity == u"description") return LooksLikeHtml(description) ? description : LinkifyUrls(description);
  if (entity == u"address") return HtmlEscape(address);
  if (entity == u"id") return HtmlEscape(id);
  if (entity == u"Snippet") return HtmlEscape(snippet);
  return get_data(entity, false);
}

CKeloString Feature::get_data(const CKeloString& data_name, bool display_name) const {
  CKeloString out;
  // The first entry that answers wins. When none does the result is empty, so an unknown entity
  // vanishes from the balloon.
  for (const auto& e : extended_data)
    if (e->get_data(data_name, display_name, out)) return out;
  return {};
}

CKeloString Feature::get_schema_data(const CKeloString& schema, const CKeloString& field,
                                     const CDocumentList* documents, bool display_name) const {
  CKeloString out;
  for (const auto& e : extended_data)
    if (e->get_schema_data(schema, field, documents, display_name, out)) return out;
  return {};
}

// Replaces the entities by their number of parts, split at a slash or colon: $[price] is a value,
// $[price/displayName] its label, $[shop/price] a schema field and $[shop/price/displayName] that
// field's label.
CKeloString Feature::substitute_entities(const CKeloString& text, const CDocumentList* documents) const {
  CKeloString out;
  const char16_t* s = text.GetString();
  const int n = text.GetLength();
  int i = 0;
  while (i < n) {
    int open = text.Find(u"$[", i);
    if (open < 0) {
      out += text.Mid(i);
      break;
    }
    out += text.Mid(i, open - i);
    int body = open + 2;
    int j = body;
    while (j < n && s[j] != u']' && !(s[j] == u'$' && j + 1 < n && s[j + 1] == u'[')) ++j;
    // In "$[a $[name]" the first opening stays as text and the scan goes on at the second, which
    // is then replaced.
    if (j >= n || s[j] != u']') {
      // No closing bracket before the end or the next "$[": kept as text.
      out += text.Mid(open, j - open);
      i = j;
      continue;
    }
    CKeloString parts[3];
    int part = 0;
    for (int k = body; k < j; ++k) {
      // Only the first two separators split. Later ones stay in the third part, which then differs
      // from displayName and yields nothing.
      if (part < 2 && is_separator(s[k])) {
        ++part;
        continue;
      }
      parts[part].AppendChar(s[k]);
    }
    for (auto& p : parts) p.Trim();
    if (!parts[2].IsEmpty()) {
      if (parts[2] == u"displayName") out += get_schema_data(parts[0], parts[1], documents, true);
    } else if (parts[1].IsEmpty()) {
      out += get_data(parts[0]);
    } else if (parts[1] == u"displayName") {
      out += get_data(parts[0], true);
    } else {
      out += get_schema_data(parts[0], parts[1], documents, false);
    }
    // The scan goes on in the source text, not in the value just added, so an entity inside a
    // value is not expanded.
    i = j + 1;
  }
  return out;
}

CKeloString Feature::create_embeded_tags() const {
  CKeloString lines;
  for (const auto& e : extended_data) {
    for (const auto& custom : e->custom_data) {
      if (custom->tag() != CustomData::m_embeded_tag || custom->value.IsEmpty()) continue;
      CKeloString path = custom->value;
      path.Replace(u'\\', u'/');
      CKeloString url = path.Find(u"http:") == 0 || path.Find(u"file:") == 0 ? path : CKeloString(u"file://") + path;
      int slash = path.ReverseFind(u'/');
      CKeloString shown = slash < 0 ? path : path.Mid(slash + 1);
      lines += u"<a href=\"" + HtmlEscape(url) + u"\" title=\"" + HtmlEscape(path) + u"\">" + HtmlEscape(shown) +
               u"</a><br>\n";
    }
  }
  // Without links no empty box is added.
  if (lines.IsEmpty()) return lines;
  return CKeloString(u"\n<div style=\"") + k_attached_box_style + u"\">\n" + lines + u"</div>";
}

// A style's own text replaces everything else, heading and attached files included. False means
// there is nothing to show: no style text, no description and no extended data, even if there is a
// name.
bool Feature::balloon_text(const CDocumentList* documents, CKeloString& text) const {
  const BalloonStyle* style = balloon_style.get();
  if (style && !style->text.IsEmpty()) {
    text = style->text;
    // Plain text is escaped before the entities are replaced, because their values may be HTML
    // already and must not be escaped with it.
    if (!LooksLikeHtml(text)) text = u"<div>" + HtmlEscape(text) + u"</div>";
    text = substitute_entities(text, documents);
    return true;
  }
  if (!description.IsEmpty()) {
    text = description;
    if (!LooksLikeHtml(text)) text = u"<p>" + LinkifyUrls(description) + u"</p>";
  } else if (extended_data.empty()) {
    return false;
  } else {
    CKeloString rows;
    for (const auto& e : extended_data) rows += e->format_html(documents);
    text = rows.IsEmpty() ? rows : u"<table>\n" + rows + u"</table>";
  }
  if (!name.IsEmpty()) text = u"<h4>" + name + u"</h4>\n" + text;
  text += create_embeded_tags();
  return true;
}

// True means the feature was found, not that a balloon opened: the search through the tree ends
// here even when there is no text.
bool Feature::show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const {
  if (info.feature != this) return false;
  CKeloString text;
  if (balloon_text(documents, text) && info.document) info.document->show_balloon(info, balloon_style, text);
  return true;
}

bool Container::show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const {
  // Tries itself first, then the children in order and depth first, stopping at the first that
  // answers.
  if (Feature::show_balloon(info, documents)) return true;
  for (const auto& child : children)
    if (child->show_balloon(info, documents)) return true;
  return false;
}

bool Document::show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const {
  // Puts this document in front of the enclosing ones, so the innermost comes first. The list
  // lives on the stack and is valid only during this call.
  const CDocumentList list{documents, this};
  if (Feature::show_balloon(info, &list)) return true;
  for (const auto& child : children)
    if (child->show_balloon(info, &list)) return true;
  return false;
}

}  // namespace Kelo::KML
