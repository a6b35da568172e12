/*
 * Turns a column definition text into title, width and alignment records for lists and matrices.
 * The Init that takes resources looks the text up and hands it, or null, to the other Init. That
 * one takes the scroll bar off the client width, builds the records and passes them to the derived
 * class's Insert. A failed lookup therefore still gives columns, with default widths.
 */
#include "ui/controls/column_defs.h"

#include "kernel/dom/dom.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/system_metrics.h"
#include "ui/controls/dialog_loader.h"

namespace Kelo {

namespace {

// Empty parts are kept, so "A;;C" gives three and the third still lands on column 2. There is at
// least one part even for empty text, which is why fields[0] needs no check.
std::vector<std::u16string> split(const std::u16string& text, char16_t sep) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) return parts;
    start = end + 1;
  }
}

// Only a is lowered, and only for ASCII letters, so b must be given in lower case.
bool same_word(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (x != b[i]) return false;
  }
  return i == a.size() && !b[i];
}

}  // namespace

std::vector<ColumnRecord> BuildColumnRecords(int availableWidth, int count, int minWidth,
                                             const std::u16string* definition) {
  std::vector<ColumnRecord> records(static_cast<std::size_t>(count));
  const int w = availableWidth < 0 ? 0 : availableWidth;
  for (int i = 0; i < count; ++i) {
    // The last column takes the rounding remainder: 100 over 3 columns gives 33, 33 and 34.
    int width = i + 1 < count ? w / count : w - (count - 1) * (w / count);
    records[static_cast<std::size_t>(i)].width = width < minWidth ? minWidth : width;
  }
  if (definition) {
    const std::vector<std::u16string> specs = split(*definition, u';');
    // Surplus specifications are ignored; columns without one keep their defaults.
    for (std::size_t i = 0; i < specs.size() && i < records.size(); ++i) {
      ColumnRecord& r = records[i];
      const std::vector<std::u16string> fields = split(specs[i], u',');
      r.title = TrimBlanks(fields[0]);
      if (fields.size() > 1) {
        std::u16string width = TrimBlanks(fields[1]);
        if (!width.empty()) {
          // The star must go before the number is parsed. "120*" means at least 120, then a share
          // of the surplus.
          if (width.back() == u'*') {
            r.stretchy = true;
            width.pop_back();
          }
          int value = 0;
          // A width that fails to parse or is not positive leaves the default. An explicit width
          // is not raised to minWidth.
          if (parse_number(width.c_str(), value) && value > 0) r.width = value;
        }
      }
      if (fields.size() > 2) {
        const std::u16string align = TrimBlanks(fields[2]);
        r.alignment = same_word(align, u"right") ? 1 : same_word(align, u"center") ? 2 : 0;
      }
    }
  }
  long long sum = 0;
  int stretchy = 0;
  for (const ColumnRecord& r : records) {
    sum += r.width;
    stretchy += r.stretchy;
  }
  long long surplus = w - sum;
  if (stretchy > 0 && surplus >= 1) {
    for (ColumnRecord& r : records) {
      if (!r.stretchy) continue;
      // Dividing what is left by the columns still waiting hands out every pixel: 101 over two
      // gives 50, then 51. Columns are never shrunk when the sum exceeds the available width.
      const long long share = surplus / stretchy;
      r.width += static_cast<int>(share);
      surplus -= share;
      --stretchy;
    }
  }
  return records;
}

bool FindColumnDefinition(const resource_mgr& mgr, unsigned dialogId, unsigned controlId, std::u16string& definition) {
  const char16_t* control = mgr.getControlName(controlId);
  if (!control) return false;
  // One try covers both lookups, so an error in the dialog's element also skips the defaults.
  try {
    if (const char16_t* dialog = mgr.getDialogName(dialogId)) {
      const dom::node element =
          CDialogLoader::FindChild(CDialogLoader::FindDialogElement(&mgr, u"dialog", dialog), u"control", control);
      if (CDialogLoader::Attribute(element, u"columns", definition)) {
        definition = TrimBlanks(definition);
        return true;
      }
    }
    const dom::node element =
        CDialogLoader::FindChild(CDialogLoader::FindDialogElement(&mgr, u"defaults", nullptr), u"control", control);
    if (CDialogLoader::Attribute(element, u"columns", definition)) {
      definition = TrimBlanks(definition);
      return true;
    }
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, "Load list template failed: %s\n", e.what());
  }
  return false;
}

bool CInitColumnsHelper::Init(const resource_mgr* mgr, unsigned dialogId, int columnCount, bool scrollBar,
                              int firstColumn) {
  std::u16string definition;
  const bool found = mgr && FindColumnDefinition(*mgr, dialogId, static_cast<unsigned>(m_controlId), definition);
  return Init(found ? &definition : nullptr, columnCount, scrollBar, firstColumn);
}

bool CInitColumnsHelper::Init(const std::u16string* definition, int columnCount, bool scrollBar, int firstColumn) {
  // A negative count would become a huge vector size in BuildColumnRecords.
  if (columnCount <= 0 || firstColumn < 0) return false;
  int available = m_clientWidth - (scrollBar ? kwin::GetSystemMetrics(kwin::SM_CXHTHUMB) : 0);
  if (available < 0) available = 0;
  Insert(BuildColumnRecords(available, columnCount, m_minWidth, definition), firstColumn);
  return true;
}

}  // namespace Kelo
