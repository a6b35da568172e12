/*
 * Exercises the message box functions through their replaceable handler: the fixture installs a
 * recording handler, a test calls the code, and then compares the text, style and call count left
 * in g_recorded. The plain TESTs call the default handler, the button choice and the formatter
 * directly and need no fixture. The handler and the kernel text lookup outlive a single test, so
 * TearDown puts the former back and clears the latter. Tests of the fallback texts rely on that,
 * as they must begin with no lookup set.
 */
#include "kernel/foundation/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace message_box_test {

namespace {

// Copies by length rather than up to a terminator, so a stray null inside the string makes a
// comparison fail.
std::u16string str(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }

struct Recorded {
    std::u16string text;
    unsigned style = 0;
    int calls = 0;
};
// The handler is a bare function pointer without a context argument, so its record has to live at
// namespace scope.
Recorded g_recorded;

// Answers IDNO because the default answer for the tested yes/no style is IDYES: a result of IDNO
// proves that this handler was asked. The text is copied, so it can be checked after the caller's
// buffer is gone.
int recording_handler(const char16_t* text, unsigned style) {
    g_recorded.text = text;
    g_recorded.style = style;
    ++g_recorded.calls;
    return Kelo::IDNO;
}

// Installs the recording handler for one test and restores what was there.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorded = {};
        m_previous = Kelo::set_message_box_handler(&recording_handler);
    }
    void TearDown() override {
        Kelo::set_message_box_handler(m_previous);
        // Cleared even when the test set no lookup. A leftover loaded_texts would break the checks
        // that expect bare keys or the built-in fallback.
        Kelo::set_kernel_text_lookup(nullptr);
    }
    Kelo::message_box_handler m_previous = nullptr;
};

// Covers the three outcomes of a lookup: a text, a blank text (35) and null for an id without one.
const char16_t* loaded_texts(unsigned id) {
    switch (id) {
    case 3: return u"Out of memory.";
    case 4: return u"Error code {0}.";
    case 35: return u"  ";  // blank: the key stands in
    default: return nullptr;
    }
}

TEST_F(MessageBoxTest, HandlerReceivesTextAndFlags) {
    // Also shows that no earlier test left its own handler installed.
    EXPECT_EQ(m_previous, &Kelo::default_message_box);
    EXPECT_EQ(Kelo::KeloMessageBox(u"Save changes?", 0x24), Kelo::IDNO);
    EXPECT_EQ(g_recorded.text, u"Save changes?");
    EXPECT_EQ(g_recorded.style, 0x24u);
    // A null handler restores the default instead of leaving nothing to call.
    EXPECT_EQ(Kelo::set_message_box_handler(nullptr), &recording_handler);
    // Getting the default back here proves that the null above installed it; the same call puts
    // the recorder back.
    EXPECT_EQ(Kelo::set_message_box_handler(&recording_handler), &Kelo::default_message_box);
}

TEST(DefaultMessageBox, AnswersTheDefaultButton) {
    struct Case {
        unsigned style;
        int answer;
    } cases[] = {
        {Kelo::MB_OK | Kelo::MB_ICONEXCLAMATION, Kelo::IDOK},
        {Kelo::MB_YESNO, Kelo::IDYES},
        {Kelo::MB_YESNO | Kelo::MB_DEFBUTTON2, Kelo::IDNO},
        {Kelo::MB_YESNOCANCEL | Kelo::MB_DEFBUTTON3, Kelo::IDCANCEL},
        {Kelo::MB_OKCANCEL | Kelo::MB_DEFBUTTON3, Kelo::IDOK},  // no third button: the first
        {Kelo::MB_CANCELTRYCONTINUE | Kelo::MB_DEFBUTTON2, Kelo::IDTRYAGAIN},
        {0xE, Kelo::IDOK},                                      // unknown type
    };
    // The default-button flag picks by position: the third of yes, no and cancel gives IDCANCEL. A
    // position the box lacks falls back to the first button.
    for (const auto& c : cases) EXPECT_EQ(Kelo::default_button(c.style), c.answer) << std::hex << c.style;
    testing::internal::CaptureStderr();
    // The two leading characters must arrive on stderr as six UTF-8 bytes, followed by an added
    // line break.
    EXPECT_EQ(Kelo::default_message_box(u"\u65e5\u672c disk full", Kelo::MB_RETRYCANCEL), Kelo::IDRETRY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\xE6\x97\xA5\xE6\x9C\xAC disk full\n");
}

TEST_F(MessageBoxTest, ErrorMessages) {
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(0)), u"");
    // Flag 1 asks for a text even for code 0, which otherwise gives an empty string.
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(0, 1)), u"The operation succeeded.\n");
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(2)), u"The file was not found.\n");
    // Unknown codes: fallback text before the kernel texts exist, theirs after.
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(77777)), u"Unknown Windows error: 77777");
    // Flag 2 suppresses the text for unknown codes, with or without a lookup.
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(77777, 2)), u"");
    Kelo::set_kernel_text_lookup(&loaded_texts);
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(77777)), u"Error code 77777.");
    EXPECT_EQ(str(Kelo::KeloGetWin32ErrorMessage(77777, 2)), u"");
}

TEST_F(MessageBoxTest, Win32MessageBoxAddsTheCodesText) {
    Kelo::KeloWin32MessageBox(u"Cannot save.", 5);
    EXPECT_EQ(g_recorded.text, u"Cannot save.\nAccess was denied.\n");
    EXPECT_EQ(g_recorded.style, 0x30u);
    // Code 0 adds neither a text nor the joining line break.
    Kelo::KeloWin32MessageBox(u"Plain.", 0);
    EXPECT_EQ(g_recorded.text, u"Plain.");
    EXPECT_EQ(g_recorded.calls, 2);
}

TEST_F(MessageBoxTest, KernelTextsFallBackToTheirKeys) {
    EXPECT_EQ(str(Kelo::KeloOutOfMemoryMessage()), u"notEnoughMemory");
    Kelo::set_kernel_text_lookup(&loaded_texts);
    EXPECT_EQ(str(Kelo::KeloOutOfMemoryMessage()), u"Out of memory.");
    EXPECT_EQ(str(Kelo::KeloSEErrorMessage(-1)), u"seErrUnknown");  // blank text
}

TEST_F(MessageBoxTest, ShellExecutionResults) {
    // As with ShellExecute, values above 32 mean success and give no text.
    struct Case {
        std::intptr_t value;
        const char16_t* text;
    } cases[] = {
        {42, u""},
        {33, u""},
        {0, u"seErrOOMR"},
        {2, u"The file was not found.\n"},
        {26, u"The file is in use by another process.\n"},  // sharing violation
        {27, u"seErrAssocIncomplete"},
        {28, u"seErrDDETimeout"},
        {29, u"seErrDDEFail"},
        {30, u"seErrDDEBusy"},
        {31, u"No program is associated with this file for this operation.\n"},
        {32, u"A library the program needs was not found.\n"},
        {12, u"seErrUnknown"},
        {-5, u"seErrUnknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(str(Kelo::KeloSEErrorMessage(c.value)), c.text) << c.value;
}

TEST(FormatWin32Message, InsertsAndLongTexts) {
    const char16_t* args[] = {u"alpha", u"beta"};
    struct Case {
        unsigned flags;
        const char16_t* source;
        bool with_args;
        const char16_t* result;
    } cases[] = {
        {Kelo::FORMAT_MESSAGE_FROM_STRING, u"%2 and %1%n100%%", true, u"beta and alpha\n100%"},
        {Kelo::FORMAT_MESSAGE_FROM_STRING, u"cut%0here", true, u"cut"},
        {Kelo::FORMAT_MESSAGE_FROM_STRING, u"%1 kept", false, u"%1 kept"},  // no args: inserts ignored
        {Kelo::FORMAT_MESSAGE_FROM_STRING | Kelo::FORMAT_MESSAGE_IGNORE_INSERTS, u"%1", true, u"%1"},
        {Kelo::FORMAT_MESSAGE_FROM_HMODULE, nullptr, false, u""},  // no module messages here
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(Kelo::KeloFormatWin32Message(c.flags, c.source, 0, 0, c.with_args ? args : nullptr)),
                  c.result);
    // Longer than the first 1024-character buffer: returned whole.
    const std::u16string long_insert(3000, u'x');
    // 3000 characters of insert plus the two angle brackets make the 3002 expected below.
    const char16_t* long_args[] = {long_insert.c_str()};
    const CKeloString text = Kelo::KeloFormatWin32Message(Kelo::FORMAT_MESSAGE_FROM_STRING, u"<%1>", 0, 0, long_args);
    EXPECT_EQ(text.GetLength(), 3002);
}

}  // namespace

}  // namespace message_box_test
