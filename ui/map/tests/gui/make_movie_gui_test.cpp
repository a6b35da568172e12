// Movie and image-series output as a user runs it: the options dialog
// (answered through the modal-dialog hook), its checks on OK, the writer
// the user's file type chooses, the progress dialog, and the files, read
// back with ffprobe and ImageMagick.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Stands ahead of the includes so that the headers below can see it. Adjacent string literals
// join, so the path climbs two folders from the GUI tests' data.
#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/map/make_movie.h"
#include "ui/map/movie_dialog.h"
#include "ui/map/movie_writer.h"
#include "ui/map/output_image_dialog.h"
#include "ui/map/tests/gui/screen_grab.h"
#include "ui/property/property_editors.h"
#include "ui/tests/scripted_dialogs.h"

namespace make_movie_gui_test {

using namespace Kelo;
using kelo_test::temp_tree;

namespace {

// Returns what the shell command prints on standard output, with error output discarded. The exit
// status is not looked at: a tool that is missing or fails gives an empty or short text, and the
// caller's comparison fails on that.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

// Builds the message the program is expected to show by putting one resource text into another, so
// the checks do not depend on the wording. The texts must be loaded first.
std::u16string formatted(unsigned id, unsigned labelId) {
  return u16(keloview_resources().formatString(id, keloview_resources().getString(labelId).GetString()));
}

// Records what the output asks, with the defaults a caller would give.
struct gui_sampler : CKeloMakeMovieSampler {
  pathname folder;
  std::uint32_t type = CKeloMakeMovie::WMV;
  std::vector<std::string> calls;
  // -1 means that OnEndSetting has not been called; the typed-length test waits for the value to
  // change.
  std::int64_t intervalAtEndSetting = -1;
  std::int64_t lengthAtEndSetting = -1;
  // True makes OnEndSetting return false, which leaves the options dialog open and writes no
  // movie.
  bool refuseEndSetting = false;
  std::uint32_t typeAtBeginOutput = 0;

  CKeloString name{u"clip.wmv"};
  pathname OutputInitialPath() const override { return folder; }
  CKeloString OutputInitialFilename() const override { return name; }
  // 1000 ms of source in 10 frames: the interval expected later is 100 ms, and the rate 10 frames
  // a second.
  milliseconds OutputTotalTime() const override { return milliseconds(1000); }
  milliseconds SourceTotalTime() const override { return milliseconds(1000); }
  int SourceFrameCount() const override { return 10; }
  // Height in the upper 16 bits, width in the lower: 0x010E is 270 and 0x0168 is 360, shown in the
  // dialog as 360x270.
  CKeloMakeMovie::MovieSize OutputSize() const override { return 0x010E0168; }
  std::uint32_t OutputFileType() const override { return type; }

  void OnBeginSetting() override { calls.push_back("OnBeginSetting"); }
  bool OnEndSetting(KeloMakeMovieSettings& s) override {
    calls.push_back("OnEndSetting");
    intervalAtEndSetting = s.frameInterval;
    lengthAtEndSetting = s.outputLength;
    return !refuseEndSetting;
  }
  void OnBeginOutput(const KeloMakeMovieSettings& s) override {
    calls.push_back("OnBeginOutput");
    typeAtBeginOutput = s.fileType;
  }
  void OnCompleteOutput() override { calls.push_back("OnCompleteOutput"); }
  void OnCancelOutput() override { calls.push_back("OnCancelOutput"); }
  void OnFailedOutput() override { calls.push_back("OnFailedOutput"); }
  void OnEndOutput() override { calls.push_back("OnEndOutput"); }
  std::function<void(unsigned)> onFrame;
  // The callback runs after the frame is filled, so a cancel or quit it raises still leaves a
  // complete picture for that frame.
  bool OnRenderFrame(KeloMovieRenderContext& c) override {
    std::memset(c.dib.bits(), 0x80, c.frame_bytes());
    if (onFrame) onFrame(c.frameCount);
    return true;
  }
  // Without an output length the base class's test is replaced by a count: frames 1 and 2 are
  // written and the output ends at 3. The condition looks at the type the sampler proposed, not at
  // the user's choice, so it still applies when an image series is saved as PNG.
  bool IsOutputFinished(const KeloMovieRenderContext& c) const override {
    if (type == CKeloMakeMovie::WMV && c.settings->outputLength == 0) return c.frameCount > 2;
    return CKeloMakeMovieSampler::IsOutputFinished(c);
  }
  // Adds the number and .png to the chosen path, so shot becomes shot_1.png for the first frame.
  // The extension is fixed, whatever file type the settings hold.
  pathname OutputImageFileName(KeloMovieRenderContext& c) const override {
    pathname p(c.settings->path);
    p.append_format(u"_%u.png", unsigned(c.frameCount));
    return p;
  }
};

// Goes from the wxWidgets window to its handle and on to the program's own dialog object. The
// result is null when the window belongs to another dialog class.
template <class Dialog>
Dialog* dialog_of(wxDialog* window) {
  return dynamic_cast<Dialog*>(kwin::object_of(kwin::handle_of(window)));
}

TEST(MakeMovieGui, DialogOkWritesTheTypeTheUserChose) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  gui_sampler sampler;
  sampler.folder = dir.path();
  kv_test::scripted_dialogs script;
  // The step returns before the dialog is shown. wxID_NONE lets the modal loop start, and the work
  // queued with CallAfter then runs inside it, on a live dialog. A window of the wrong class is
  // answered with Cancel, so the test does not hang in it.
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dialog_of<CKeloMakeMovieDialog>(window);
    EXPECT_NE(d, nullptr);
    if (!d) return int(wxID_CANCEL);
    window->CallAfter([d, window] {
      CKeloPropertyCtrl& grid = d->Grid();
      EXPECT_EQ(grid.row_count(), 11);
      std::u16string cell;
      ASSERT_TRUE(grid.cell_text(3, 1, cell));
      EXPECT_EQ(cell, u"WMV");
      ASSERT_TRUE(grid.cell_text(5, 1, cell));
      EXPECT_EQ(cell, u"360x270 (4:3)");
      ASSERT_TRUE(grid.cell_text(6, 1, cell));
      EXPECT_EQ(cell, u16(keloview_resources().getString(keloview_text::movieQuality85)));
      kv_map_gui::save_screenshot(window, std::string(KELO_GUI_SCREENSHOT_DIR) + "/make_movie_dialog.png");
      // The user picks MPEG-4 (the sampler proposed WMV): the name follows.
      CMakeMoviePropertyItemImpl& item = *d->Item();
      *item.m_fileType = CKeloMakeMovie::MPEG4;
      // The type was assigned directly rather than through the grid, so the follow-up is called by
      // hand: clip.wmv becomes clip.mp4.
      item.ApplyFileTypeSuffix();
      ASSERT_TRUE(grid.cell_text(2, 1, cell));
      EXPECT_EQ(cell, u"clip.mp4");
      d->OnOK();
    });
    return int(wxID_NONE);
  });
  EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_done);
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"OnBeginSetting", "OnEndSetting", "OnBeginOutput",
                                                     "OnCompleteOutput", "OnEndOutput"}));
  EXPECT_EQ(sampler.intervalAtEndSetting, 100) << "the sampler sees the interval it will get";
  EXPECT_EQ(sampler.typeAtBeginOutput, std::uint32_t(CKeloMakeMovie::MPEG4));
  // -count_frames makes ffprobe decode the stream and count, rather than rely on the file header.
  // 1000 ms at 100 ms a frame gives the 10.
  EXPECT_EQ(run("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" +
                dir.at("clip.mp4") + "'"),
            "h264,10\n");
  EXPECT_TRUE(script.boxes.empty());
}

TEST(MakeMovieGui, CancelInTheDialogWritesNothing) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  gui_sampler sampler;
  sampler.folder = dir.path();
  kv_test::scripted_dialogs script;
  script.steps.push_back([](wxDialog* window) {
    auto* d = dialog_of<CKeloMakeMovieDialog>(window);
    if (!d) return int(wxID_CANCEL);
    // The Cancel button.
    window->CallAfter([d] { kwin::SendMessage(d->GetSafeHwnd(), kwin::WM_COMMAND, kwin::IDCANCEL, 0); });
    return int(wxID_NONE);
  });
  // Leaving the options dialog without OK counts as failed, while stopping an output that has
  // begun counts as done. OnBeginSetting then has no closing call.
  EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_failed);
  EXPECT_EQ(sampler.calls, std::vector<std::string>{"OnBeginSetting"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}

TEST(MakeMovieGui, OkChecksTheNameAndAnExistingFile) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  dir.file("taken.mp4", "the old movie");
  gui_sampler sampler;
  sampler.folder = dir.path();
  sampler.type = CKeloMakeMovie::MPEG4;
  kv_test::scripted_dialogs script;
  script.box_answer = wxID_NO;
  bool closedEarly = false;
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dialog_of<CKeloMakeMovieDialog>(window);
    if (!d) return int(wxID_CANCEL);
    // d and window are the step's own locals and are gone when this runs, so they are copied; the
    // test's variables outlive the call and are taken by reference.
    window->CallAfter([&, d, window] {
      CMakeMoviePropertyItemImpl& item = *d->Item();
      *item.m_fileName = CKeloString(u"  ");
      d->OnOK();
      closedEarly |= !window->IsShown();
      *item.m_fileName = CKeloString(u"taken");
      // The name was given without a suffix, yet the question appears, because the check is made
      // for taken.mp4, the name with the chosen type's suffix.
      d->OnOK();  // the overwrite question is answered No
      closedEarly |= !window->IsShown();
      d->EndDialog(kwin::IDCANCEL);
    });
    return int(wxID_NONE);
  });
  EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_failed);
  EXPECT_FALSE(closedEarly);
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].text, formatted(keloview_text::enterValueFormat, keloview_text::shpFilenameLabel));
  EXPECT_EQ(script.boxes[1].style & wxYES_NO, long(wxYES_NO)) << "the overwrite question";
  EXPECT_EQ(dir.read("taken.mp4"), "the old movie");
}

// Edits typed into the grid go through the item's checks and follow-ups:
// a name with a folder part moves it to the folder row, a rate of 31 is
// refused, 30 taken.
TEST(MakeMovieGui, GridEditsSplitNamesAndCheckRates) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  gui_sampler sampler;
  sampler.folder = dir.path();
  kv_test::scripted_dialogs script;
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dialog_of<CKeloMakeMovieDialog>(window);
    if (!d) return int(wxID_CANCEL);
    window->CallAfter([&, d] {
      CKeloPropertyCtrl& grid = d->Grid();
      // F2 opens the in-place editor of the selected row, and get_item_param then gives that
      // control. A failed ASSERT_NE leaves this lambda alone, not the test, so later checks still
      // run.
      const auto type_into = [&](int row, const char16_t* text) {
        grid.select_row(row);
        grid.SendMessage(kwin::WM_KEYDOWN, kwin::VK_F2, 0);
        auto* edit = dynamic_cast<CKeloPropertyEditCtrl*>(grid.get_item_param());
        ASSERT_NE(edit, nullptr) << row;
        edit->SetWindowText(text);
        grid.SendMessage(kwin::WM_KEYDOWN, kwin::VK_UP, 0);  // moving on applies it
        kv_gui::pump(30);
      };
      // The backslash is taken as a folder separator: sub goes to the folder row, with a slash at
      // its end, and clip stays as the name.
      type_into(2, u"sub\\clip");
      std::u16string cell;
      ASSERT_TRUE(grid.cell_text(1, 1, cell));
      EXPECT_EQ(cell, u16(from_utf8((dir.at("sub") + "/").c_str())));
      ASSERT_TRUE(grid.cell_text(2, 1, cell));
      EXPECT_EQ(cell, u"clip");
      // A refused edit leaves the former value, here the 10 that comes from 10 frames in 1000 ms.
      type_into(8, u"31");
      EXPECT_EQ(*d->Item()->m_frameRate, 10);
      type_into(8, u"30");
      EXPECT_EQ(*d->Item()->m_frameRate, 30);
      d->EndDialog(kwin::IDCANCEL);
    });
    return int(wxID_NONE);
  });
  EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_failed);
}

// The output length typed with the keys inside the dialog: digits make the
// hours, Backspace takes one back, Return applies the edit and leaves the
// dialog open, and OK starts the movie with that length.
TEST(MakeMovieGui, TypedLengthIsAppliedByReturnBeforeTheMovieStarts) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  gui_sampler sampler;
  sampler.folder = dir.path();
  sampler.refuseEndSetting = true;  // the dialog stays open: no movie is written
  kv_test::scripted_dialogs script;
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dialog_of<CKeloMakeMovieDialog>(window);
    if (!d) return int(wxID_CANCEL);
    window->CallAfter([&, d, window] {
      CKeloPropertyCtrl& grid = d->Grid();
      grid.select_row(4);
      grid.SendMessage(kwin::WM_KEYDOWN, kwin::VK_TAB, 0);
      kv_gui::pump(30);
      auto* picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
      ASSERT_NE(picker, nullptr);
      // The simulator's keys go to whichever window has the focus, so typing must wait until the
      // picker has it.
      ASSERT_TRUE(kv_gui::pump_until([&] { return kwin::GetFocus() == picker->GetSafeHwnd(); }, 3000));
      EXPECT_EQ(picker->max_hours(), 23);
      EXPECT_EQ(picker->GetDisplayText(), u"0:00:01");
      wxUIActionSimulator sim;
      // Simulated keys arrive through the desktop's event queue, so each press waits up to three
      // seconds for the expected text before the next key is sent.
      const auto press = [&](int key, const char16_t* shown) {
        sim.Char(key);
        EXPECT_TRUE(kv_gui::pump_until([&] { return picker->GetDisplayText() == shown; }, 3000))
            << key << " shows " << to_utf8(picker->GetDisplayText());
      };
      press('3', u"3:00:01");
      press('1', u"1:00:01");  // 31 hours are past the maximum: the digit starts again
      // The hours stand at 1, and 12 is within 23, so the digit is appended. After Backspace has
      // brought back 1, the 5 gives 15 in the same way.
      press('2', u"12:00:01");
      press(WXK_BACK, u"1:00:01");
      press('5', u"15:00:01");
      sim.Char(WXK_RETURN);
      ASSERT_TRUE(kv_gui::pump_until([&] { return grid.get_item_param() == nullptr; }, 3000))
          << "Return closes the editor";
      kv_gui::pump(50);
      EXPECT_TRUE(window->IsShown()) << "the first Return only applies the edit";
      // 15 hours and the one second that was there before: 54001000 ms.
      EXPECT_EQ(d->Item()->m_outputLength->value(), 15 * 3600000 + 1000);
      EXPECT_EQ(sampler.lengthAtEndSetting, -1);
      // OK starts the movie with the length the user typed.
      wxWindow* ok = window->FindWindow(kwin::IDOK);
      ASSERT_NE(ok, nullptr);
      sim.MouseMove(ok->ClientToScreen(wxPoint(ok->GetClientSize().x / 2, ok->GetClientSize().y / 2)));
      kv_gui::pump(30);
      sim.MouseClick();
      EXPECT_TRUE(kv_gui::pump_until([&] { return sampler.lengthAtEndSetting != -1; }, 3000));
      EXPECT_EQ(sampler.lengthAtEndSetting, 15 * 3600000 + 1000);
      // OnEndSetting has stored the length but refused, so the dialog is still open and has to be
      // closed here.
      d->EndDialog(kwin::IDCANCEL);
    });
    return int(wxID_NONE);
  });
  EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_failed);
  EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}

// The progress dialog's Cancel, and a quit request, stop the output; the
// frames so far make a complete movie.
TEST(MakeMovieGui, CancelOrQuitDuringOutput) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  for (const std::uint32_t type : {std::uint32_t(CKeloMakeMovie::MPEG4), std::uint32_t(CKeloMakeMovie::WMV)})
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "cancel");
    SCOPED_TRACE(type == CKeloMakeMovie::WMV ? "WMV" : "MPEG-4");
    temp_tree dir;
    gui_sampler sampler;
    sampler.folder = dir.path();
    sampler.type = type;
    sampler.name = u"clip";
    bool progressShown = false;
    sampler.onFrame = [&](unsigned frame) {
      // Frames count from 1, so stopping at the fourth leaves up to four pictures in the file.
      if (frame != 4) return;
      if (quit) {
        KeloPostQuitMessage();
        return;
      }
      // The output creates its own progress dialog and hands the test no pointer to it, so it is
      // looked up among the top-level windows; hidden ones are passed over.
      for (wxWindow* w : wxTopLevelWindows) {
        auto* progress = dynamic_cast<CKeloMakeMovieProgressDialog*>(kwin::object_of(kwin::handle_of(w)));
        if (!progress || !w->IsShown()) continue;
        progressShown = true;
        kwin::SendMessage(progress->GetSafeHwnd(), kwin::WM_COMMAND, kwin::IDCANCEL, 0);
      }
    };
    kv_test::scripted_dialogs script;
    script.box_answer = wxID_YES;  // "stop the process?"
    script.steps.push_back([](wxDialog* window) {
      auto* d = dialog_of<CKeloMakeMovieDialog>(window);
      if (!d) return int(wxID_CANCEL);
      window->CallAfter([d] { d->OnOK(); });
      return int(wxID_NONE);
    });
    EXPECT_EQ(CKeloMakeMovie::CreateMovie(sampler, nullptr), CKeloMakeMovie::result_done);
    // Read before it is cleared. Left posted, the request could end the next round's output or a
    // later test's dialog.
    const bool quitSeen = IsQuitPosted();
    ClearQuitMessage();
    EXPECT_EQ(quitSeen, quit) << "a quit request stays for the main loop";
    if (!quit) {
      EXPECT_TRUE(progressShown);
      EXPECT_EQ(script.boxes.size(), 1u) << "Cancel asks first";
    }
    // A stopped output reports OnCancelOutput in the place where a finished one has
    // OnCompleteOutput, with one more call after it.
    EXPECT_EQ(sampler.calls.end()[-2], "OnCancelOutput");
    const std::string frames = run("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                   dir.at(type == CKeloMakeMovie::WMV ? "clip.wmv" : "clip.mp4") + "'");
    if (type == CKeloMakeMovie::WMV)  // the encoder thread may not have taken the fourth frame yet
      EXPECT_TRUE(frames == "3\n" || frames == "4\n") << frames;
    else
      EXPECT_EQ(frames, "4\n");
  }
}

TEST(MakeImageGui, DialogOkWritesTheSeries) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree dir;
  gui_sampler sampler;
  sampler.folder = dir.path();  // type WMV: the dialog offers JPEG
  kv_test::scripted_dialogs script;
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dialog_of<COutputImageDialog>(window);
    if (!d) return int(wxID_CANCEL);
    window->CallAfter([d, window] {
      EXPECT_EQ(window->GetTitle().utf8_string(), to_utf8(keloview_resources().getString(keloview_text::outputImageCaption)));
      COutputImagePropertyItemImpl& item = *d->Item();
      EXPECT_EQ(*item.m_fileType, 0);
      EXPECT_EQ(d->Grid().row_count(), 6);
      *item.m_fileName = CKeloString(u"");
      // An empty name brings up one message and leaves the dialog open; the second OK, with a name
      // and PNG, is accepted.
      d->OnOK();
      EXPECT_TRUE(window->IsShown());
      *item.m_fileName = CKeloString(u"shot");
      *item.m_fileType = CKeloMakeMovie::PNG;
      d->OnOK();
    });
    return int(wxID_NONE);
  });
  EXPECT_EQ(CKeloMakeMovie::CreateImage(sampler, nullptr), CKeloMakeMovie::result_done);
  ASSERT_EQ(script.boxes.size(), 1u);
  EXPECT_EQ(script.boxes[0].text, formatted(keloview_text::enterNameFormat, keloview_text::outputFileNameLabel));
  // PNG as the user chose, though the sampler's own type is a movie type.
  for (const char* name : {"shot_1.png", "shot_2.png"})
    EXPECT_EQ(run("identify -format '%m %w %h' '" + dir.at(name) + "'"), "PNG 360 270") << name;
  // IsOutputFinished ends the series when the frame count reaches 3.
  EXPECT_FALSE(dir.exists("shot_3.png"));
}

}  // namespace

}  // namespace make_movie_gui_test
