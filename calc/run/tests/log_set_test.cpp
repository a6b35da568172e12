// Simulation log sets: what the writer puts on disk (checked by an
// independent reader), what the reader accepts and refuses, and the order in
// which blocks and their index entries reach the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_reader.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

// Every rename, link and unlink of this program goes through these, so that
// a test can stop the process right after the n-th change to a folder.
namespace calc_test::log_set_test {
namespace {
std::atomic<int> movesUntilKill{0};  // 0: never
int CountMove(int result) {
  if (result == 0 && movesUntilKill.load() > 0 && --movesUntilKill == 0) ::raise(SIGKILL);
  return result;
}
}  // namespace
}  // namespace calc_test::log_set_test

extern "C" int rename(const char* from, const char* to) noexcept {
  return calc_test::log_set_test::CountMove(::renameat(AT_FDCWD, from, AT_FDCWD, to));
}
extern "C" int link(const char* from, const char* to) noexcept {
  return calc_test::log_set_test::CountMove(::linkat(AT_FDCWD, from, AT_FDCWD, to, 0));
}
extern "C" int unlink(const char* path) noexcept {
  return calc_test::log_set_test::CountMove(::unlinkat(AT_FDCWD, path, 0));
}

namespace calc_test {

namespace log_set_test {
namespace {

using VelLog::BlockHeader;
using VelLog::RunDescriptor;

RunDescriptor SampleRun() {
  RunDescriptor r;
  r.meshSize = 25.f;
  r.terrainResolX = 50.f;
  r.terrainResolY = 40.f;
  r.logInterval = 600;
  r.calcTime = 86400;
  r.simTime = 63870000000000LL;
  r.originLat = 0.6108652381980153;
  r.originLon = 2.4434609527920612;
  r.flags = VelLog::kFlagWatershed | VelLog::kFlagLatLon;
  r.utmZone = 54;
  return r;
}

class LogSetTest : public ShellTest {
 protected:
  Kelo::pathname Base(const std::string& name = "run") const { return Kelo::pathname(W(scratch.path(name))); }
  std::string BaseText(const std::string& name = "run") const { return scratch.path(name); }

  // A result set of `blocks` blocks, block n carrying n payload bytes of n.
  void WriteResultSet(const std::string& name, int blocks) {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Base(name), SampleRun(), VelLog::kResultSet));
    ASSERT_TRUE(writer.WriteRecord(11, "abcd", 4));
    ASSERT_TRUE(writer.WriteRecord(0, nullptr, 0));
    for (int n = 0; n < blocks; ++n) {
      const int64_t at = writer.BeginBlock();
      BlockHeader h;
      h.simTime = 1000 * n;
      h.wallMs = 7 * n;
      h.dt = 0.5f;
      h.wetUnits = n;
      h.storages = 3;
      ASSERT_TRUE(writer.WriteBlockHeader(h));
      const std::vector<uint8_t> payload(static_cast<size_t>(n), static_cast<uint8_t>(n));
      ASSERT_TRUE(writer.WriteData(payload.data(), payload.size()));
      ASSERT_TRUE(writer.EndBlock(at));
    }
    ASSERT_TRUE(writer.Close());
  }

  // The run after one cut off at "cut": one that fails gives the finished
  // set (its files by extension) back byte for byte, one that writes a block
  // leaves a set of its own; neither leaves a file aside.
  void NextRunLeavesOneSet(bool fails, const std::map<std::string, std::string>& finished) {
    const std::string base = BaseText("cut");
    {
      CVelLogWriter writer;
      ASSERT_TRUE(writer.Open(Base("cut"), SampleRun(), VelLog::kResultSet));
      if (fails) {
        writer.SetDeleteOnClose(true);
      } else {
        const int64_t at = writer.BeginBlock();
        ASSERT_TRUE(writer.WriteBlockHeader(BlockHeader{}));
        ASSERT_TRUE(writer.EndBlock(at));
        writer.DropEarlierSet();
      }
      writer.Close();
    }
    if (fails) {
      for (const auto& [ext, bytes] : finished) EXPECT_EQ(ReadFile(base + ext), bytes) << ext;
    } else {
      const OracleResult o = RunLogSetOracle(base);
      ASSERT_EQ(o.status, 0);
      EXPECT_EQ(o["blocks.size"], "1");
    }
    for (const auto& [ext, bytes] : finished) EXPECT_FALSE(std::filesystem::exists(base + ext + ".earlier")) << ext;
  }

  void Patch(const std::string& path, size_t offset, const std::vector<uint8_t>& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<uint8_t> U32(uint32_t v) {
    std::vector<uint8_t> b(4);
    VelBytes::PutU32(b.data(), v);
    return b;
  }
};

TEST_F(LogSetTest, ResultSetReadsBackAndMatchesTheIndependentReader) {
  WriteResultSet("run", 3);
  const OracleResult o = RunLogSetOracle(BaseText());
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o["sameCreation"], "true");
  EXPECT_EQ(o["data.version"], std::to_string(0x01000004));
  EXPECT_EQ(o["data.blockHeaderSize"], "80");
  EXPECT_EQ(o["data.meshSize"], "25.0");
  EXPECT_EQ(o["data.terrainResolY"], "40.0");
  EXPECT_EQ(o["data.logInterval"], "600");
  EXPECT_EQ(o["data.calcTime"], "86400");
  EXPECT_EQ(o["data.simTime"], "63870000000000");
  EXPECT_EQ(o["data.originLat"], "0.6108652381980153");
  EXPECT_EQ(o["data.flags"], "9");
  EXPECT_EQ(o["data.utmZone"], "54");
  EXPECT_EQ(o["blocks.size"], "3");
  EXPECT_EQ(o["blocks.0.pos"], "76");
  EXPECT_EQ(o["blocks.1.pos"], "156");  // 76 + 80 + 0 payload bytes
  EXPECT_EQ(o["blocks.2.pos"], "237");  // + 80 + 1
  EXPECT_EQ(o["blocks.2.simTime"], "2000");
  EXPECT_EQ(o["blocks.2.wetUnits"], "2");
  EXPECT_EQ(o["blocks.2.storages"], "3");
  EXPECT_EQ(o["blocks.2.storages2"], "3");
  EXPECT_EQ(o["records.size"], "2");
  EXPECT_EQ(o["records.0.kind"], "11");
  EXPECT_EQ(o["records.0.payload"], "61626364");
  EXPECT_EQ(o["records.1.length"], "0");

  CVelLogReader reader;
  int err = -1;
  ASSERT_TRUE(reader.Open(Base(), err));
  EXPECT_EQ(reader.BlockCount(), 3);
  EXPECT_EQ(reader.Run(), SampleRun());
  for (int n : {2, 0, 1, 1}) {
    ASSERT_TRUE(reader.SeekBlock(n));
    BlockHeader h;
    ASSERT_TRUE(reader.ReadBlockHeader(h));
    EXPECT_EQ(h.simTime, 1000 * n);
    EXPECT_EQ(h.wetUnits, n);
    std::vector<uint8_t> payload(static_cast<size_t>(n));
    ASSERT_TRUE(reader.ReadData(payload.data(), payload.size()));
    EXPECT_EQ(payload, std::vector<uint8_t>(static_cast<size_t>(n), static_cast<uint8_t>(n)));
  }
  EXPECT_FALSE(reader.SeekBlock(3));  // the block count itself
  EXPECT_FALSE(reader.SeekBlock(-1));
  int32_t kind = -1, length = -1;
  ASSERT_TRUE(reader.ReadRecordHead(kind, length));
  EXPECT_EQ(kind, 11);
  EXPECT_EQ(length, 4);
}

TEST_F(LogSetTest, DrawingSetHasTwoFilesAndIsDeletedWhenMarked) {
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Base(), SampleRun(), VelLog::kDrawingSet));
  EXPECT_TRUE(std::filesystem::exists(BaseText() + ".fsaidx"));
  EXPECT_TRUE(std::filesystem::exists(BaseText() + ".fsadat"));
  EXPECT_FALSE(std::filesystem::exists(BaseText() + ".fsaext"));
  EXPECT_FALSE(std::filesystem::exists(BaseText() + ".fsxext"));
  const OracleResult o = RunLogSetOracle(BaseText(), true);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o["blocks.size"], "0");
  EXPECT_EQ(o["data.meshSize"], "25.0");
  EXPECT_NE(Log().find("create "), std::string::npos);
  writer.SetDeleteOnClose(true);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(std::filesystem::exists(BaseText() + ".fsaidx"));
  EXPECT_FALSE(std::filesystem::exists(BaseText() + ".fsadat"));
}

TEST_F(LogSetTest, CreationReplacesOldFilesAndFailsWithSeventeenWhenOneCannotGo) {
  scratch.write("old.fsxdat", "stale");
  {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Base("old"), SampleRun(), VelLog::kResultSet));
  }
  EXPECT_EQ(std::filesystem::file_size(BaseText("old") + ".fsxdat"), 76u);
  EXPECT_EQ(std::filesystem::status(BaseText("old") + ".fsxdat").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));

  // A folder in the place of the index file can be neither deleted nor
  // replaced: the name exists (exit code 17), and nothing of the set is left.
  // The failure comes first, then what stays, in words that do not read as
  // results being deleted.
  std::filesystem::create_directories(BaseText("busy") + ".fsxidx");
  CVelLogWriter writer;
  EXPECT_FALSE(writer.Open(Base("busy"), SampleRun(), VelLog::kResultSet));
  EXPECT_EQ(GetExitCode(), exitSimLogExists);
  const std::string log = Log();
  EXPECT_EQ(log.find("Delete "), std::string::npos) << log;
  const std::string text = N(VelMessageText(VelMsg::createSimulationLogFileFailed, Base("busy").c_str()));
  const size_t failed = log.find(text);
  EXPECT_NE(failed, std::string::npos) << text;
  EXPECT_NE(log.find(BaseText("busy") + ".fsxidx could be neither moved aside nor replaced (Is a directory); the "
                     "files at that name are left as they were.",
                     failed),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(BaseText("busy") + ".fsxdat"));
}

TEST_F(LogSetTest, CreationInAMissingFolderFailsWithSixteen) {
  CVelLogWriter writer;
  EXPECT_FALSE(writer.Open(Base("no/such/run"), SampleRun(), VelLog::kResultSet));
  EXPECT_EQ(GetExitCode(), exitCreateSimLog);
  EXPECT_NE(Log().find("Open "), std::string::npos);
}

// The settings join folder and file name with a backslash; the log shows the
// paths as the disk has them.
TEST_F(LogSetTest, LogLinesShowSlashPaths) {
  {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Kelo::pathname(W(scratch.root() + "\\run")), SampleRun(), VelLog::kResultSet));
    EXPECT_TRUE(std::filesystem::exists(BaseText() + ".fsxidx"));
  }
  CVelLogWriter failing;
  EXPECT_FALSE(failing.Open(Kelo::pathname(W(scratch.root() + "\\no\\run")), SampleRun(), VelLog::kResultSet));
  const std::string log = Log();
  EXPECT_NE(log.find("create " + BaseText() + ": 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Open " + BaseText("no/run") + "."), std::string::npos) << log;
  EXPECT_NE(log.find(N(VelMessageText(VelMsg::createSimulationLogFileFailed, W(BaseText("no/run")).GetString()))),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\\'), std::string::npos) << log;
}

// The reader's cases: each row damages a fresh two-block set and says
// whether the set still opens and how many blocks it has.
TEST_F(LogSetTest, ReaderCases) {
  struct Case {
    const char* what;
    const char* file;  // extension patched, or resized when offset < 0
    long offset;
    std::vector<uint8_t> bytes;
    bool opens;
    int blocks;
  };
  const std::vector<Case> cases = {
      {"untouched", ".fsxidx", 0, U32(VelLog::kIndexMagic), true, 2},
      {"extension of another run", ".fsxext", 8, U32(12345), false, 0},
      {"oldest version everywhere", "*", 4, U32(0x01000001), true, 2},
      {"version after the newest", ".fsxdat", 4, U32(0x01000005), false, 0},
      {"version before the oldest", ".fsxidx", 4, U32(0x01000000), false, 0},
      {"data magic", ".fsxdat", 0, U32(0x44786C47), false, 0},
      {"index magic", ".fsxidx", 0, U32(0), false, 0},
      {"extension magic", ".fsxext", 0, U32(0), false, 0},
      {"unit size not 30", ".fsxdat", 20, U32(31), false, 0},
      {"block-header size 0", ".fsxdat", 24, U32(0), false, 0},
      {"block-header size 81", ".fsxdat", 24, U32(81), false, 0},
      {"block-header size 40", ".fsxdat", 24, U32(40), true, 2},
      {"index of 16 bytes", ".fsxidx", -16, {}, true, 0},
      {"index of 20 bytes", ".fsxidx", -20, {}, true, 0},
      {"index of 12 bytes", ".fsxidx", -12, {}, false, 0},
      {"data header cut", ".fsxdat", -70, {}, false, 0},
  };
  std::vector<std::string> bases;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    const std::string name = "case" + std::to_string(k);
    WriteResultSet(name, 2);
    const std::string base = BaseText(name);
    if (c.offset < 0) {
      std::filesystem::resize_file(base + c.file, uintmax_t(-c.offset));
    } else if (std::string(c.file) == "*") {
      for (const char* e : {".fsxidx", ".fsxdat", ".fsxext"}) Patch(base + e, size_t(c.offset), c.bytes);
    } else {
      Patch(base + c.file, size_t(c.offset), c.bytes);
    }
    CVelLogReader reader;
    int err = -1;
    EXPECT_EQ(reader.Open(Base(name), err), c.opens);
    if (c.opens) {
      EXPECT_EQ(reader.BlockCount(), c.blocks);
    }
    bases.push_back(base);
  }
  const std::vector<std::string> oracle = LogSetOracleStatus(bases);
  ASSERT_EQ(oracle.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(oracle[k] == "ok", cases[k].opens) << cases[k].what;
}

TEST_F(LogSetTest, ShortBlockHeaderIsZeroFilledAndEntriesOutsideTheDataAreRefused) {
  WriteResultSet("run", 2);
  Patch(BaseText() + ".fsxdat", 24, U32(8));  // only the step time is read
  CVelLogReader reader;
  int err = 0;
  ASSERT_TRUE(reader.Open(Base(), err));
  ASSERT_TRUE(reader.SeekBlock(1));
  uint8_t header[80];
  std::memset(header, 0xEE, sizeof header);
  ASSERT_TRUE(reader.ReadBlockHeader(header));
  EXPECT_EQ(VelBytes::GetI64(header), 1000);
  EXPECT_EQ(VelBytes::GetU32(header + 8), 0u);
  reader.Close();

  for (int64_t bad : {int64_t(10), int64_t(1) << 40, int64_t(-5)}) {
    std::vector<uint8_t> entry(8);
    VelBytes::PutI64(entry.data(), bad);
    Patch(BaseText() + ".fsxidx", 16 + 8, entry);
    ASSERT_TRUE(reader.Open(Base(), err));
    EXPECT_TRUE(reader.SeekBlock(0));
    EXPECT_FALSE(reader.SeekBlock(1)) << bad;
    reader.Close();
  }
}

// The independent reader as a person calls it: its usage when asked, and a
// message, not a traceback, for a set that is not there.
TEST_F(LogSetTest, TheIndependentReaderAnswersAPerson) {
  const std::string script = std::string(KELO_TEST_DATA_DIR) + "/../logset_reader.py";
  struct Row {
    std::string args;
    int status;
    const char* said;
  };
  const Row rows[] = {
      {"--help", 0, "Usage: logset_reader.py BASE"},
      {"", 2, "Usage: logset_reader.py BASE"},
      {"'" + BaseText("none") + "'", 2, "none.fsxidx: No such file or directory"},
  };
  for (const Row& row : rows) {
    FILE* pipe = popen(("/usr/bin/python3 '" + script + "' " + row.args + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.status) << row.args << out;
    EXPECT_NE(out.find(row.said), std::string::npos) << row.args << out;
    EXPECT_EQ(out.find("Traceback"), std::string::npos) << row.args << out;
  }
}

TEST_F(LogSetTest, MissingFileGivesTheErrorNumber) {
  WriteResultSet("run", 1);
  std::filesystem::remove(BaseText() + ".fsxext");
  CVelLogReader reader;
  int err = 0;
  EXPECT_FALSE(reader.Open(Base(), err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_NE(Log().find("Open "), std::string::npos);
}

// The launcher reads the set while it is written: an index entry on disk
// must never point at a block that is not on disk yet.
TEST_F(LogSetTest, NoIndexEntryReachesTheDiskBeforeItsBlock) {
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Base(), SampleRun(), VelLog::kResultSet));
  const std::vector<uint8_t> payload(3000, 7);
  for (int n = 0; n < 1500; ++n) {
    const int64_t at = writer.BeginBlock();
    ASSERT_TRUE(writer.WriteBlockHeader(BlockHeader{}));
    ASSERT_TRUE(writer.WriteData(payload.data(), payload.size()));
    ASSERT_TRUE(writer.EndBlock(at));
    if (n % 97 != 0) continue;
    const std::string index = ReadFile(BaseText() + ".fsxidx");
    const auto dataSize = int64_t(std::filesystem::file_size(BaseText() + ".fsxdat"));
    for (size_t e = 16; e + 8 <= index.size(); e += 8) {
      const int64_t pos = VelBytes::GetI64(reinterpret_cast<const uint8_t*>(index.data() + e));
      ASSERT_LE(pos + 80 + int64_t(payload.size()), dataSize) << "entry " << (e - 16) / 8 << " at block " << n;
    }
  }
  ASSERT_TRUE(writer.Close());
  CVelLogReader reader;
  int err = 0;
  ASSERT_TRUE(reader.Open(Base(), err));
  EXPECT_EQ(reader.BlockCount(), 1500);
}

// A run killed outright at any stage of writing its set leaves a set the
// independent reader takes whole, holding the blocks whose entries were
// written and the records that were whole: a child process writes up to a
// stage and is killed there (no close, no flush of its own). The records
// are larger than a stream buffer, so a record left half in the file shows.
TEST_F(LogSetTest, ASetKilledAtAnyStageOfItsWritingReads) {
  const std::vector<uint8_t> drawing(40000, 0x5a), payload(300000, 3), big(3 << 20, 4);
  using Stage = std::function<bool(CVelLogWriter&)>;
  auto block = [](const std::vector<uint8_t>& bytes, bool end) {
    return Stage([&bytes, end](CVelLogWriter& w) {
      const int64_t at = w.BeginBlock();
      return w.WriteBlockHeader(BlockHeader{}) && w.WriteData(bytes.data(), bytes.size()) && (!end || w.EndBlock(at));
    });
  };
  struct Row {
    const char* stage;
    Stage step;
    int blocks;   // blocks the reader finds when killed after this stage
    int records;  // records it finds
  };
  const Row rows[] = {
      {"created", [](CVelLogWriter&) { return true; }, 0, 0},
      {"a static record", [](CVelLogWriter& w) { return w.WriteRecord(11, "abcd", 4); }, 0, 0},
      {"half the static drawing", [&](CVelLogWriter& w) {
         return w.BeginRecord(2, int32_t(drawing.size())) && w.AddRecordBytes(drawing.data(), drawing.size() / 2);
       }, 0, 0},
      {"the whole static drawing", [&](CVelLogWriter& w) {
         return w.AddRecordBytes(drawing.data(), drawing.size() / 2);
       }, 0, 0},
      {"the end of the static records", [](CVelLogWriter& w) { return w.WriteRecord(0, nullptr, 0) && w.FlushExt(); },
       0, 3},
      {"half the first block", block(payload, false), 0, 3},
      {"the first block's entry", [](CVelLogWriter& w) { return w.EndBlock(76); }, 1, 3},
      {"a record of a unit that came", [&](CVelLogWriter& w) { return w.WriteRecord(10, drawing.data(), 3608); }, 1, 3},
      {"the second block", block(payload, true), 2, 4},
      {"a block larger than the data buffer, half", block(big, false), 2, 4},
  };
  for (size_t upTo = 0; upTo < std::size(rows); ++upTo) {
    SCOPED_TRACE(rows[upTo].stage);
    const std::string name = "killed" + std::to_string(upTo);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CVelLogWriter writer;
      bool ok = writer.Open(Base(name), SampleRun(), VelLog::kResultSet);
      for (size_t k = 0; ok && k <= upTo; ++k) ok = rows[k].step(writer);
      if (!ok) _exit(3);
      ::raise(SIGKILL);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed at a stage";
    const OracleResult o = RunLogSetOracle(BaseText(name));
    ASSERT_EQ(o.status, 0) << "the independent reader refuses the set";
    EXPECT_EQ(o["blocks.size"], std::to_string(rows[upTo].blocks));
    EXPECT_EQ(o["records.size"], std::to_string(rows[upTo].records));
    CVelLogReader reader;
    int err = 0;
    ASSERT_TRUE(reader.Open(Base(name), err));
    EXPECT_EQ(reader.BlockCount(), rows[upTo].blocks);
  }
}

// The files of a finished set go aside ("<file>.earlier") while a run
// starts and come back when it fails before its first block. A run killed
// at any point of that leaves the disk in one of these states; the next
// run that fails must still give the finished set back, and one that
// writes a block must leave its own set and nothing aside.
TEST_F(LogSetTest, TheEarlierSetSurvivesARunKilledWhileItWentAsideOrCameBack) {
  WriteResultSet("finished", 2);
  const std::vector<std::string> exts = {".fsxidx", ".fsxdat", ".fsxext"};
  std::map<std::string, std::string> finished;
  for (const std::string& ext : exts) finished[ext] = ReadFile(BaseText("finished") + ext);
  struct Row {
    const char* state;
    std::vector<std::string> aside;   // finished files under "<file>.earlier"
    std::vector<std::string> headers; // files at the names that a killed start made, headers only
  };
  const Row rows[] = {
      {"nothing aside yet", {}, {}},
      {"the data aside", {".fsxdat"}, {}},
      {"data and extension aside", {".fsxdat", ".fsxext"}, {}},
      {"all aside", {".fsxidx", ".fsxdat", ".fsxext"}, {}},
      {"all aside, the new data file made", {".fsxidx", ".fsxdat", ".fsxext"}, {".fsxdat"}},
      {"all aside, a new set without a block", {".fsxidx", ".fsxdat", ".fsxext"}, {".fsxdat", ".fsxext", ".fsxidx"}},
      {"the index back, the rest still aside", {".fsxdat", ".fsxext"}, {}},
  };
  for (const bool fails : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.state) + (fails ? ", then a failing run" : ", then a run that writes"));
      const std::string base = BaseText("cut");
      for (const std::string& ext : exts) {
        std::filesystem::remove(base + ext);
        std::filesystem::remove(base + ext + ".earlier");
        const bool aside = std::find(row.aside.begin(), row.aside.end(), ext) != row.aside.end();
        scratch.write(std::string("cut") + ext + (aside ? ".earlier" : ""), finished[ext]);
        if (aside) std::filesystem::remove(base + ext);
      }
      // A file a killed start made holds its header only.
      for (const std::string& ext : row.headers)
        scratch.write(std::string("cut") + ext, finished[ext].substr(0, ext == ".fsxdat" ? 76 : 16));
      NextRunLeavesOneSet(fails, finished);
    }
  }
}

// The same from the writer's side: a run killed right after any of its own
// moves (a file set aside, made, deleted or given back) leaves a disk from
// which the next failing run gives the finished set back byte for byte, and
// the next run that writes makes its set with nothing left aside.
TEST_F(LogSetTest, AKillAfterAnyOfTheWritersMovesLeavesTheFinishedSetToComeBack) {
  WriteResultSet("finished", 2);
  const std::vector<std::string> exts = {".fsxidx", ".fsxdat", ".fsxext"};
  std::map<std::string, std::string> finished;
  for (const std::string& ext : exts) finished[ext] = ReadFile(BaseText("finished") + ext);
  const std::string base = BaseText("cut");
  const auto restart = [&] {
    for (const std::string& ext : exts) {
      std::filesystem::remove(base + ext + ".earlier");
      std::filesystem::remove(base + ext + ".new");
      scratch.write(std::string("cut") + ext, finished[ext]);
    }
  };
  int kills = 0;
  for (int move = 1; move < 40; ++move) {
    bool killed = false;
    for (const bool fails : {true, false}) {
      SCOPED_TRACE("killed after move " + std::to_string(move) + (fails ? ", then a failing run" : ", then a run that writes"));
      restart();
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        movesUntilKill = move;
        CVelLogWriter writer;
        if (!writer.Open(Base("cut"), SampleRun(), VelLog::kResultSet)) _exit(3);
        writer.SetDeleteOnClose(true);
        writer.Close();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      killed = WIFSIGNALED(status);
      if (!killed) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run failed to start";
        break;
      }
      NextRunLeavesOneSet(fails, finished);
    }
    if (!killed) break;
    ++kills;
  }
  // Three files aside, three made, three given back: each a place to be killed.
  EXPECT_GE(kills, 9);
}

TEST_F(LogSetTest, AFailedWriteIsLoggedAndTheFileStaysFailed) {
  // A stream opened for reading refuses writes with a stream error.
  const std::string path = scratch.write("plain", "x");
  CVelLogFile file;
  int err = 0;
  ASSERT_TRUE(file.Open(Kelo::pathname(W(path)), err));
  uint8_t byte = 1;
  EXPECT_EQ(file.Write(&byte, 1), 0u);
  EXPECT_TRUE(file.Failed());
  EXPECT_EQ(file.Pos(), -1);
  EXPECT_NE(Log().find("Tidewell log file: write error: "), std::string::npos);
  EXPECT_FALSE(file.SetPos(0));
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_FALSE(file.Close());

  // Reading past the end is no error: the end-of-file bit only.
  ASSERT_TRUE(file.Open(Kelo::pathname(W(path)), err));
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.Flags(), uint32_t(CVelLogFile::kEndOfFile));
  EXPECT_EQ(file.Pos(), 1);
  EXPECT_TRUE(file.SetPos(0));
  EXPECT_EQ(file.Flags(), 0u);
}

}  // namespace
}  // namespace log_set_test

}  // namespace calc_test
