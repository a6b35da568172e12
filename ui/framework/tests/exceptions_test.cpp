// The guard around event handlers: each exception kind becomes its box and
// the caller runs on; a cancel shows nothing. The exceptions' messages, and
// the media entry points when their libraries are missing.
#include "ui/framework/kelo_exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "ui/base/cancel_exception.h"
#include "ui/controls/ui_helpers.h"
#include "ui/framework/media_entry_points.h"

namespace exceptions_test {

using namespace Kelo;

namespace {

// One call of the message function, kept so that number, text and style can be checked after the
// guard has returned.
struct box {
  std::u16string text;
  kwin::UINT type;
};

// The text of a plain std::exception depends on the library, so an empty one needs its own type.
struct text_exception : std::exception {
  const char* what() const noexcept override { return ""; }
};

}  // namespace

TEST(HandlerGuard, EachKindShowsItsBox) {
  // An empty what() still shows a box, with empty text, while an XML error without text falls back
  // to its code. Framework exceptions are thrown as pointers, the standard ones by value, and the
  // guard has to catch both forms.
  const struct {
    const char* name;
    std::function<void()> thrower;
    bool shown;
    std::u16string text;
  } cases[] = {
      {"runtime_error", [] { throw std::runtime_error("The gauge file is damaged."); }, true,
       u"The gauge file is damaged."},
      {"utf-8 text", [] { throw std::invalid_argument("水位 bad"); }, true, u"水位 bad"},
      {"empty what", [] { throw text_exception(); }, true, u""},
      {"bad_alloc", [] { throw std::bad_alloc(); }, true, std::u16string(KeloOutOfMemoryMessage().GetString())},
      {"xml error", [] { throw dom::dom_error(dom::code::fail, "The node is read-only."); }, true,
       u"The node is read-only."},
      {"xml error without text", [] { throw dom::dom_error(dom::code::fail, ""); }, true,
       u"Unknown error 0x80004005"},
      {"framework exception", [] { throw new CKeloSimpleException(CKeloString(u"simple"), 1); }, true, u"simple"},
      {"memory exception", [] { AfxThrowMemoryException(); }, true,
       std::u16string(KeloOutOfMemoryMessage().GetString())},
      {"cancel", [] { KeloThrowCancelException(); }, false, u""},
      {"nothing thrown", [] {}, false, u""},
  };
  for (const auto& c : cases) {
    std::vector<box> boxes;
    // Stands in for the real message box, so the test needs no window and nobody to press OK.
    GuardedCall(c.thrower, [&](const char16_t* text, kwin::UINT type) {
      boxes.push_back({text, type});
      return 1;
    });
    ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u) << c.name;
    if (c.shown) {
      EXPECT_EQ(boxes[0].text, c.text) << c.name;
      // 0x10 is the Windows error icon with a plain OK button, the same for every kind.
      EXPECT_EQ(boxes[0].type, 0x10u) << c.name;
    }
  }
  // The cancel instance outlived its Delete.
  char16_t buffer[8];
  // The cancel exception is one shared object that the guard has already handled above. A result
  // of 0 means that it has no message.
  EXPECT_EQ(KeloCancelException().GetErrorMessage(buffer, 8), 0);
  // Other exceptions are not the guard's.
  EXPECT_THROW(GuardedCall([] { throw 42; }, nullptr), int);
}

TEST(HandlerGuard, MessagesNeedABuffer) {
  const std::runtime_error e("text");
  const dom::dom_error d(dom::code::fail, "text");
  // The wrappers are given pointers to the exceptions above, which are therefore declared first
  // and live longer.
  const CStdException std_ex(&e);
  const CComException com_ex(&d);
  const CStdException null_ex(nullptr);
  // Filled with letters so that a missing terminator would show in the comparison below.
  char16_t buffer[3] = {u'x', u'x', u'x'};
  for (const kwin::CException* ex : {static_cast<const kwin::CException*>(&std_ex), static_cast<const kwin::CException*>(&com_ex)}) {
    EXPECT_EQ(ex->GetErrorMessage(nullptr, 10), 0);
    EXPECT_EQ(ex->GetErrorMessage(buffer, 0), 0);
    // Starts at 9 so that the 0 expected afterwards must have been written by the call.
    kwin::UINT help = 9;
    EXPECT_NE(ex->GetErrorMessage(buffer, 3, &help), 0);
    // Three places hold two characters and the terminator, so "text" becomes "te".
    EXPECT_EQ(std::u16string(buffer), u"te");  // cut to the buffer
    EXPECT_EQ(help, 0u);
  }
  // Without an exception behind it the wrapper still succeeds and gives an empty text.
  EXPECT_NE(null_ex.GetErrorMessage(buffer, 3), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(MediaEntryPoints, MissingLibrariesLeaveTheReplacements) {
  // The plus turns the lambda into a plain function pointer. This resolver finds nothing, so no
  // entry is bound, yet the table keeps all its 12 entries and each call below gets a
  // replacement's error code.
  const int bound = StdAPI::bind_entry_points(+[](const char*, const char*) -> void* { return nullptr; });
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(StdAPI::entry_points().size(), 12u);
  EXPECT_EQ(StdAPI::MFStartup(0x20070, 0), StdAPI::E_NOTIMPL);
  EXPECT_EQ(StdAPI::MFShutdown(), StdAPI::E_NOTIMPL);
  // Points to itself only to be non-null, so that the null expected after the call must come from
  // the call.
  void* out = &out;
  EXPECT_EQ(StdAPI::WMCreateProfileManager(&out), StdAPI::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(StdAPI::MFCreateSample(&out), StdAPI::E_NOTIMPL);
  EXPECT_EQ(StdAPI::MFCreateMediaType(&out), StdAPI::E_NOTIMPL);
  EXPECT_EQ(StdAPI::MFTRegisterLocal(nullptr, nullptr, u"", 0, 0, nullptr, 0, nullptr), StdAPI::E_NOTIMPL);
  char16_t text[32];
  // The result counts the characters without the terminator: "Error: 0x80004001" has 17.
  EXPECT_EQ(StdAPI::AMGetErrorTextW(StdAPI::E_NOTIMPL, text, 32), 17u);
  EXPECT_EQ(std::u16string(text), u"Error: 0x80004001");
  // Six places leave room for five characters and the terminator, so the text is cut to "Error".
  EXPECT_EQ(StdAPI::AMGetErrorTextW(0x1F, text, 6), 5u);  // bounded by the buffer
  EXPECT_EQ(std::u16string(text), u"Error");

  // A resolver that finds only the start-up symbol binds those entries.
  StdAPI::bind_entry_points(+[](const char*, const char* symbol) -> void* {
    // Only the address matters, as a non-null result. Being static, it stays valid after the
    // resolver has returned.
    static int marker;
    return std::string(symbol) == "avformat_version" ? &marker : nullptr;
  });
  // The same call gave E_NOTIMPL above, so binding again replaces the earlier outcome.
  EXPECT_EQ(StdAPI::MFStartup(0x20070, 0), StdAPI::S_OK);
  EXPECT_EQ(StdAPI::MFShutdown(), StdAPI::S_OK);
  EXPECT_NE(StdAPI::find_entry_point("MFStartup")->resolved, nullptr);
  // An entry that is known but not bound has a null `resolved`, while an unknown name gives no
  // entry at all. Callers must check the entry before they look inside it.
  EXPECT_EQ(StdAPI::find_entry_point("MFTEnum")->resolved, nullptr);
  EXPECT_EQ(StdAPI::find_entry_point("NoSuch"), nullptr);
  // The real libraries: whatever is installed binds, nothing fails.
  StdAPI::bind_entry_points(&StdAPI::dl_resolver);
}

}  // namespace exceptions_test
