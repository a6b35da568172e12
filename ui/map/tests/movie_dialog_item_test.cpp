// The items behind the movie and image-series dialogs: what they take from
// the sampler, how typed names split into folder and name, the suffix
// rules and the edit checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/scripted_chooser.h"
#include "ui/map/movie_dialog.h"
#include "ui/map/output_image_dialog.h"
#include "ui/property/property_exchange.h"

namespace movie_dialog_item_test {

namespace {

using namespace Kelo;

// A sampler whose answers are plain members. Most tests set them before building the item, whose
// constructor reads the defaults. The item also asks the sampler later, as the skip count test
// shows by changing skipEnabled afterwards, so the sampler has to outlive the item.
struct defaults_sampler : CKeloMakeMovieSampler {
  std::int64_t outputLength = 10000;
  int fps = 30;
  std::uint32_t size = CKeloMakeMovie::size720x480;
  std::uint32_t rate = 2;
  std::uint32_t type = CKeloMakeMovie::WMV;
  int skip = 1;
  bool skipEnabled = true;
  pathname folder;
  CKeloString name{u"clip.wmv"};
  milliseconds OutputTotalTime() const override { return milliseconds(outputLength); }
  int SourceFrameCount() const override { return fps; }
  CKeloMakeMovie::MovieSize OutputSize() const override { return size; }
  CKeloMakeMovie::BitRate OutputBitRate() const override { return rate; }
  std::uint32_t OutputFileType() const override { return type; }
  int OutputSkipCount() const override { return skip; }
  bool IsSkipCountEnabled() const override { return skipEnabled; }
  pathname OutputInitialPath() const override { return folder; }
  CKeloString OutputInitialFilename() const override { return name; }
};

std::u16string text(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }
std::u16string text(const pathname& p) { return std::u16string(p.c_str()); }
std::u16string u16(const std::string& s) { return text(from_utf8(s.c_str())); }

// Values out of range are handled in two ways. A frame rate is moved to the nearest bound, 0 to 1
// and 45 to 30, while an unknown size, rate or type is replaced by a default. A length of 500 ms
// becomes the default ten seconds, not the shortest length allowed.
TEST(MovieDialogItem, SamplerDefaultsAreClampedToWhatTheDialogOffers) {
  struct row {
    const char* what;
    // In milliseconds. A day has 86400000, so 86399999 is kept, while 90000000 is cut to 86399000,
    // which is 23:59:59.
    std::int64_t length;
    int fps;
    std::uint32_t size, rate, type;
    std::int64_t expectLength;
    int expectFps;
    std::uint32_t expectSize, expectRate, expectType;
  };
  const row rows[] = {
      {"as given", 5000, 25, 0x02D00500, 5000000, 3, 5000, 25, 0x02D00500, 5000000, 3},
      {"too short, too slow, unknown size, rate and type", 500, 0, 0x00640064, 2000000, 1, 10000, 1,
       CKeloMakeMovie::size720x480, 2, 2},
      {"too long, too fast", 90000000, 45, 0x04380780, 1, 2, 86399000, 30, 0x04380780, 1, 2},
      {"just below a day", 86399999, 30, 0x04380780, 1, 2, 86399999, 30, 0x04380780, 1, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    defaults_sampler s;
    s.outputLength = r.length;
    s.fps = r.fps;
    s.size = r.size;
    s.rate = r.rate;
    s.type = r.type;
    CMakeMoviePropertyItemImpl item(s, nullptr);
    EXPECT_EQ(item.m_outputLength->value(), r.expectLength);
    EXPECT_EQ(*item.m_frameRate, r.expectFps);
    EXPECT_EQ(std::uint32_t(*item.m_size), r.expectSize);
    EXPECT_EQ(std::uint32_t(*item.m_bitRate), r.expectRate);
    EXPECT_EQ(std::uint32_t(*item.m_fileType), r.expectType);
  }
  // Without an H.264 encoder, MPEG-4 falls back to WMV.
  CKeloMakeMovie::SetMPEG4OfferedForTesting(false);
  defaults_sampler s;
  s.type = CKeloMakeMovie::MPEG4;
  CMakeMoviePropertyItemImpl item(s, nullptr);
  CKeloMakeMovie::SetMPEG4OfferedForTesting(true);
  // The type is settled in the constructor, so offering MPEG-4 again before this check does not
  // alter the item. The switch is static and would otherwise stay off for the tests that follow.
  EXPECT_EQ(std::uint32_t(*item.m_fileType), 2u);
}

TEST(MovieDialogItem, NamesSplitAndTakeTheTypesSuffix) {
  kelo_test::temp_tree dir;
  const std::u16string root = u16(dir.root());
  defaults_sampler s;
  s.folder = dir.path();
  CMakeMoviePropertyItemImpl item(s, nullptr);
  EXPECT_EQ(text(*item.m_folder), root + u"/") << "the folder is shown with its separator";

  struct row {
    const char16_t* typed;
    std::uint32_t type;
    // What is expected after the split. The name keeps the suffix as typed, and the output path
    // adds the type's own suffix unless the name already ends in it, whatever the case: clip.WMV
    // stays as it is, but clip.avi becomes clip.avi.wmv.
    std::u16string folder, name, output;
  };
  const row rows[] = {
      {u"sub\\clip", 2, root + u"/sub/", u"clip", root + u"/sub/clip.wmv"},
      {u"  sub/clip  ", 3, root + u"/sub/", u"clip", root + u"/sub/clip.mp4"},
      {u"clip.avi", 2, root + u"/", u"clip.avi", root + u"/clip.avi.wmv"},
      {u"clip.WMV", 2, root + u"/", u"clip.WMV", root + u"/clip.WMV"},
      {u"/elsewhere/clip", 2, u"/elsewhere/", u"clip", u"/elsewhere/clip.wmv"},
      {u"../up", 3, u16(std::filesystem::path(dir.root()).parent_path().string()) + u"/", u"up",
       u16(std::filesystem::path(dir.root()).parent_path().string()) + u"/up.mp4"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(to_utf8(r.typed));
    *item.m_folder = pathname(root.c_str()).append_sepchar(u'/');
    *item.m_fileName = CKeloString(r.typed);
    *item.m_fileType = std::int32_t(r.type);
    // Moves the folder part of the typed name into m_folder, which is why the loop sets the folder
    // afresh for each row. Blanks around the name go, a backslash counts as a separator, ".." is
    // resolved, and an absolute path replaces the folder.
    item.SplitFileName();
    EXPECT_EQ(text(*item.m_folder), r.folder);
    EXPECT_EQ(text(*item.m_fileName), r.name);
    EXPECT_EQ(text(item.OutputPath()), r.output);
  }

  // A type change in the grid replaces the suffix at once.
  *item.m_fileName = CKeloString(u"clip.wmv");
  *item.m_fileType = CKeloMakeMovie::MPEG4;
  // Unlike OutputPath(), which appends to a name with a foreign suffix, this swaps the suffix of
  // one movie type for that of another, so the result is not clip.wmv.mp4.
  item.ApplyFileTypeSuffix();
  EXPECT_EQ(text(*item.m_fileName), u"clip.mp4");
}

TEST(MovieDialogItem, FileNameButtonChoosesFolderAndName) {
  kelo_test::temp_tree dir;
  defaults_sampler s;
  s.folder = dir.path();
  CMakeMoviePropertyItemImpl item(s, nullptr);
  *item.m_fileType = CKeloMakeMovie::MPEG4;
  *item.m_fileName = CKeloString(u"clip.mp4");
  kv_test::scripted_chooser chooser;
  // The answer has to be queued before the click, since the chooser replies from its steps while
  // OnPropClicked() runs. An empty step, as used further down, stands for a cancelled dialog.
  chooser.steps.push_back({{u16(dir.at("picked/movie.mp4"))}});
  item.OnPropClicked(CKeloPropertyExchange(item.m_fileName));
  ASSERT_EQ(chooser.requests.size(), 1u);
  const kwin::chooser_request& r = chooser.requests[0];
  EXPECT_EQ(r.what, kwin::chooser_request::kind::save_file);
  EXPECT_EQ(r.default_ext, u"mp4");
  // The chooser is offered the folder and the name joined into one path. Its answer is split again
  // into the two properties, the folder with its trailing separator.
  EXPECT_EQ(r.initial_name, u16(dir.at("clip.mp4")));
  EXPECT_EQ(r.filter, text(keloview_resources().getString(keloview_text::movieFilter)));
  EXPECT_EQ(text(*item.m_folder), u16(dir.at("picked/")));
  EXPECT_EQ(text(*item.m_fileName), u"movie.mp4");
  // A cancelled chooser changes nothing.
  chooser.steps.push_back({});
  item.OnPropClicked(CKeloPropertyExchange(item.m_fileName));
  EXPECT_EQ(text(*item.m_fileName), u"movie.mp4");
}

TEST(MovieDialogItem, EditChecks) {
  defaults_sampler s;
  CMakeMoviePropertyItemImpl item(s, nullptr);
  // Validates a typed text without storing it. The property passed along tells the item which rule
  // applies.
  auto edit_ok = [&](const CKeloPropertyValue& value, const char16_t* typed) {
    return item.OnPropValidate(CKeloPropertyExchangeEdit(value, nullptr, typed));
  };
  EXPECT_FALSE(edit_ok(item.m_frameRate, u"31"));
  EXPECT_TRUE(edit_ok(item.m_frameRate, u"30"));
  EXPECT_TRUE(edit_ok(item.m_frameRate, u"1"));
  EXPECT_FALSE(edit_ok(item.m_frameRate, u"0"));
  EXPECT_FALSE(edit_ok(item.m_fileName, u"   "));
  EXPECT_TRUE(edit_ok(item.m_fileName, u"clip"));
  // Times of day in milliseconds. A length of zero is refused and one second is accepted, although
  // the constructor replaces a sampler's default of half a second.
  const systime zero(0), second(1000);
  EXPECT_FALSE(item.OnPropValidate(CKeloPropertyExchangeDateTime(item.m_outputLength, nullptr, &zero)));
  EXPECT_TRUE(item.OnPropValidate(CKeloPropertyExchangeDateTime(item.m_outputLength, nullptr, &second)));
}

TEST(MovieDialogItem, MapRowsAndTheSamplersOwn) {
  // Adds a row of its own to the grid and refuses every edit. The counter shows that the item
  // asked it.
  struct options_sampler : defaults_sampler {
    CKeloPropertyInt extra{7};
    int validations = 0;
    bool HasOptionSettings() const override { return true; }
    void OnSetOptionProps(CKeloMakeMovieOptions& options) override {
      options.AddPropertyMapEntry(extra, u"extra", 4400, 0, 0, nullptr);
    }
    bool OnOptionPropValidate(const CKeloPropertyExchange&) override {
      ++validations;
      return false;
    }
  } s;
  CMakeMoviePropertyItemImpl item(s, nullptr);
  item.BuildMap();
  std::vector<std::uint32_t> ids;
  const Kelo_PROPERTY_MAP_ENTRY* row = item.GetPropertyMap().entries;
  // The table ends with an entry whose offset is -1. The sampler's row, 4400, comes after the
  // item's own twelve, so it is entry 12 in the check below.
  for (; row->offset != -1; ++row) ids.push_back(row->id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{261, 352, 353, 359, 264, 265, 266, 262, 269, 267, 268, 263, 4400}));
  EXPECT_EQ(item.GetPropertyMap().entries[1].flags, PROP_DISABLED);
  EXPECT_EQ(item.GetPropertyMap().entries[4].flags & 0xF, 0x6u);
  // The value behind the added row is the sampler's own member and not a copy in the item, so an
  // edit in the grid reaches the sampler directly.
  EXPECT_EQ(item.ValueOf(item.GetPropertyMap().entries[12]), &s.extra);
  // The sampler may refuse any edit first.
  EXPECT_FALSE(item.OnPropValidate(CKeloPropertyExchangeEdit(item.m_fileName, nullptr, u"clip")));
  EXPECT_EQ(s.validations, 1);
}

TEST(OutputImageItem, DefaultsSplitAndChecks) {
  kelo_test::temp_tree dir;
  const std::u16string root = u16(dir.root());
  defaults_sampler s;
  s.folder = dir.path();
  s.type = CKeloMakeMovie::WMV;  // not an image type: JPEG
  s.skip = 200000;
  s.size = 0x00640064;
  s.name = u"frame";
  COutputImagePropertyItemImpl item(s, nullptr);
  EXPECT_EQ(*item.m_fileType, 0);
  // The skip count of 200000 is cut to the upper bound of 99999. The unknown size falls back to
  // the same default as in the movie dialog.
  EXPECT_EQ(*item.m_skipCount, 99999);
  EXPECT_EQ(std::uint32_t(*item.m_size), CKeloMakeMovie::size720x480);
  EXPECT_EQ(text(*item.m_folder), root + u"/");

  *item.m_fileName = CKeloString(u" shots\\day1 ");
  // Splits by the same rules as the movie item: the outer blanks go, and the backslash divides
  // shots from day1. The folder gains its trailing separator.
  item.SplitFolderAndName();
  EXPECT_EQ(text(*item.m_folder), root + u"/shots/");
  EXPECT_EQ(text(*item.m_fileName), u"day1");

  auto edit_ok = [&](const CKeloPropertyValue& value, const char16_t* typed) {
    return item.OnPropValidate(CKeloPropertyExchangeEdit(value, nullptr, typed));
  };
  EXPECT_FALSE(edit_ok(item.m_skipCount, u"0"));
  EXPECT_TRUE(edit_ok(item.m_skipCount, u"5"));
  EXPECT_FALSE(edit_ok(item.m_fileName, u" "));
  EXPECT_FALSE(edit_ok(item.m_folder, u"  "));
  EXPECT_TRUE(item.OnPropIsEnabled(CKeloPropertyExchange(item.m_skipCount)));
  s.skipEnabled = false;
  // The item asks the sampler at each call, so the change takes effect without building a new
  // item. The file name row does not depend on this switch.
  EXPECT_FALSE(item.OnPropIsEnabled(CKeloPropertyExchange(item.m_skipCount)));
  EXPECT_TRUE(item.OnPropIsEnabled(CKeloPropertyExchange(item.m_fileName)));
}

}  // namespace

}  // namespace movie_dialog_item_test
