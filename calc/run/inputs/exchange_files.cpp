// Writes the alert log, the gauges' exchange files and "common.dat". Each
// is a text file with CR LF line ends whose 8-bit texts are in the content
// code page; each goes through a temporary file in its folder that replaces
// the old one only when it was written and closed completely.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "calc/conditions/project.h"
#include "calc/conditions/water_gauge.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"

namespace {

// Turns a filled exchange context into text in memory and then into files. VelWriteExchangeOutputs
// drives the work: it has the result set read first, then calls the alert log writer and the
// exchange writer for the paths that are not empty. The writers build their whole text in a
// TextOut and hand it to SaveText, whose SaveResult decides which message is logged. Times stay in
// milliseconds until they are printed as local time. The result of one gauge does not affect the
// others or "common.dat".
constexpr int64_t kSixHoursMs = 21600000;
// Printed as -9999.0 in River_M when no rain sample falls exactly on the reference time.
constexpr float kNoRate = -9999;

using vel_log::Message;

// Text built in memory; every "\n" goes out as CR LF.
class TextOut {
 public:
  // Meant for short pieces with numbers: the result is cut at 511 bytes. Names of free length go
  // through Raw, which has no such limit.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what fitted. With n = 600 the
    // buffer holds 511 characters and the ending zero, so 511 are taken; a negative n (a format
    // error) adds nothing.
    if (n > 0) Raw(std::string(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1));
  }
  // Bytes as they stand, apart from the line ends.
  void Raw(const std::string& bytes) {
    for (char c : bytes) {
      // Callers pass plain "\n"; a text that already held CR LF would come out as CR CR LF.
      if (c == '\n') m_text += '\r';
      m_text += c;
    }
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// noTempFile means that the temporary file could not be named or opened, notWritten that writing,
// closing or moving it failed.
enum class SaveResult { saved, noTempFile, notWritten };

// Writes text to a temporary file beside path and moves it onto path.
SaveResult SaveText(const Kelo::pathname& path, const std::string& text) {
  Kelo::CTemporaryPathName temp;
  if (!static_cast<Kelo::pathname&>(temp).temporary_file_name(path, u".tmp")) return SaveResult::noTempFile;
  // Binary mode keeps the CR LF pairs from TextOut as they are.
  FILE* fp = std::fopen(temp->native().c_str(), "wbe");
  if (!fp) return SaveResult::noTempFile;
  bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
  // fwrite may only have filled the stream's buffer, so a full disk can show up first at the flush
  // or the close. The calls stand before "&& ok" so that the file is closed even after a failed
  // write.
  ok = std::fflush(fp) == 0 && ok;
  ok = std::fclose(fp) == 0 && ok;
  if (!ok || !temp->rename_file(path, true)) return SaveResult::notWritten;
  temp.Detach();
  return SaveResult::saved;
}

Kelo::dt Local(int64_t time) { return Kelo::systime(time).localtime(); }

// "yyyy/mm/dd,hh:mm" of a local time.
void DateMinute(TextOut& out, const Kelo::dt& d) {
  out.Printf("%04d/%02d/%02d,%02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
}

std::string Narrow(const CKeloString& text) {
  std::string out;
  Kelo::utf16_to_codepage(Kelo::get_content_code_page(), text.GetString(), size_t(text.GetLength()), out);
  return out;
}

// Dots need no test, because the caller joins the two names with an underscore: ".." and "A" give
// the plain folder name ".._A".
bool HasSeparator(const CKeloString& name) {
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == u'/' || name[i] == u'\\') return true;
  return false;
}

}  // namespace

// Writes one line per alert in the order of ctx.alerts. An alert of level 2 at 5400000 ms and
// 12300 m ends in ",5400,2,", the river name and ",12.3".
bool WriteAlertLog(CVelExchangeContext& ctx, const Kelo::pathname& path) {
  Message(Kelo::syslog_info, VelMsg::savingAlertLogFile, VelShownPath(path).GetString());
  const Kelo::pathname folder = path.dirname();
  // An empty folder means that path is a bare file name in the current folder, so there is nothing
  // to create.
  if (!folder.empty() && !folder.mkdirheir()) {
    Message(Kelo::syslog_error, VelMsg::createOutputFolderFailed, VelShownPath(folder).GetString());
    return false;
  }
  const Kelo::dt t = Local(ctx.referenceTime);
  TextOut out;
  for (const VelAlertEntry& a : ctx.alerts) {
    // The first column is the reference time on each line; the moment of the alert follows from
    // the second column, its offset in seconds.
    out.Printf("%04d%02d%02d%02d%02d%02d,%lld,%d,", t.year, t.month, t.day, t.hour, t.minute, t.second,
               static_cast<long long>(a.offset / 1000), a.level);
    out.Raw(Narrow(a.riverName));
    out.Raw(",");
    // An exact comparison works because both ends were rounded to whole 100 m in the same way. A
    // breach from 12300 to 12800 m prints both ends, while one whose ends round to the same value
    // prints a single place.
    if (a.from != a.to) {
      out.Printf("%.1f", a.from / 1000);
      out.Raw("\x81\x60");  // a wave dash in the Japanese code page
      out.Printf("%.1f\n", a.to / 1000);
    } else {
      out.Printf("%.1f\n", a.from / 1000);
    }
  }
  switch (SaveText(path, out.Text())) {
    case SaveResult::saved: return true;
    case SaveResult::noTempFile:
      // The folder is named, not the file, because the temporary file is created there.
      Message(Kelo::syslog_error, VelMsg::createTempFileFailed, VelShownPath(folder.empty() ? Kelo::pathname(u".") : folder).GetString());
      return false;
    case SaveResult::notWritten: Message(Kelo::syslog_error, VelMsg::createAlertLogFileFailed, VelShownPath(path).GetString()); return false;
  }
  return false;
}

bool WriteGaugeExchangeFiles(VelExchangeGauge& entry, const Kelo::pathname& folder, int64_t referenceTime) {
  const CKeloString& riverName = entry.river->m_name.value;
  const CKeloString& gaugeName = entry.gauge->m_name.value;
  Kelo::pathname gaugeFolder = folder;
  gaugeFolder.append_sepchar_gracefully(u'/');
  gaugeFolder.append_format(u"%s_%s", riverName.GetString(), gaugeName.GetString());
  gaugeFolder.append(u'/');
  // A name from the project never leads the files elsewhere.
  if (HasSeparator(riverName) || HasSeparator(gaugeName) || !gaugeFolder.mkdir()) {
    Message(Kelo::syslog_error, VelMsg::createOutputFolderFailed, VelShownPath(gaugeFolder).GetString());
    return false;
  }

  const int64_t T = referenceTime;
  std::vector<VelRainSample>& rain = entry.gauge->m_rainSamples;
  // Each sample covers the time since the one before it, in seconds, which needs samples in
  // ascending time. The first has no predecessor and keeps the interval it came with.
  for (size_t k = 1; k < rain.size(); ++k) rain[k].interval = int32_t((rain[k].time - rain[k - 1].time) / 1000);
  float total = 0;
  float current = kNoRate;
  for (const VelRainSample& r : rain) {
    // The rate is per hour, so 600 s at a rate of 12 adds 2. A sample exactly six hours before T
    // is left out, because its interval ended where the window begins.
    if (r.time > T - kSixHoursMs && r.time <= T) total += float(r.interval) * r.rate / 3600;
    if (r.time == T) current = r.rate;
  }

  const Kelo::dt t = Local(T);
  TextOut m;
  m.Raw("FILE\nSTATION,R,,,\n");
  m.Raw("DATA,RU\n");
  DateMinute(m, t);
  m.Printf(",%.1f,60\nEOD\n", double(current));
  m.Raw("DATA,RU\n");
  DateMinute(m, t);
  m.Printf(",%.1f,360\nEOD\n", double(total));
  m.Raw("STATION,H,,,\n");
  // Takes the first sample at the reference time itself. If the result set has no block at that
  // moment, River_M has no HU and QU sections.
  for (const VelGaugeSample& s : entry.series) {
    if (s.offset != 0) continue;
    m.Raw("DATA,HU\n");
    DateMinute(m, t);
    m.Printf(",%.1f\nEOD\n", double(s.level));
    m.Raw("DATA,QU\n");
    DateMinute(m, t);
    m.Printf(",%.1f\nEOD\n", double(s.discharge));
    break;
  }
  m.Raw("EOF\n");

  TextOut p;
  p.Raw("FILE\nSTATION,R,,,\n");
  p.Raw("DATA,RU\n");
  // The section's head and its EOD are written even when no sample is later than T.
  for (const VelRainSample& r : rain) {
    if (r.time <= T) continue;
    DateMinute(p, Local(r.time));
    p.Printf(",%.1f,60\n", double(r.rate));
  }
  p.Raw("EOD\nSTATION,H,,,\nDATA,HU\n");
  for (const VelGaugeSample& s : entry.series) {
    if (s.offset <= 0) continue;
    DateMinute(p, Local(T + s.offset));
    p.Printf(",%.1f\n", double(s.level));
  }
  p.Raw("EOD\nDATA,QU\n");
  // A second pass over the same samples, since all the levels stand before the first discharge.
  for (const VelGaugeSample& s : entry.series) {
    if (s.offset <= 0) continue;
    DateMinute(p, Local(T + s.offset));
    p.Printf(",%.1f\n", double(s.discharge));
  }
  p.Raw("EOD\nEOF\n");

  const Kelo::pathname mPath = gaugeFolder + u"River_M.wsf";
  if (SaveText(mPath, m.Text()) != SaveResult::saved) {
    Message(Kelo::syslog_error, VelMsg::createRiverMFileFailed, VelShownPath(mPath).GetString());
    return false;
  }
  const Kelo::pathname pPath = gaugeFolder + u"River_P.wsf";
  if (SaveText(pPath, p.Text()) != SaveResult::saved) {
    Message(Kelo::syslog_error, VelMsg::createRiverPFileFailed, VelShownPath(pPath).GetString());
    return false;
  }
  return true;
}

bool WriteExchangeFiles(CVelExchangeContext& ctx, const Kelo::pathname& folder) {
  Message(Kelo::syslog_info, VelMsg::savingRavlonData, VelShownPath(folder).GetString());
  if (!folder.mkdirheir()) {
    Message(Kelo::syslog_error, VelMsg::createOutputFolderFailed, VelShownPath(folder).GetString());
    return false;
  }
  // A gauge that fails has logged its own message, and the loop goes on to the next.
  for (VelExchangeGauge& entry : ctx.gauges) WriteGaugeExchangeFiles(entry, folder, ctx.referenceTime);

  Kelo::pathname path = folder;
  path.append_sepchar_gracefully(u'/');
  path.append(u"common.dat");
  const Kelo::dt t = Local(ctx.referenceTime);
  TextOut out;
  out.Printf("%04d-%02d-%02dT%02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (SaveText(path, out.Text()) != SaveResult::saved) {
    Message(Kelo::syslog_error, VelMsg::createCommonDatFileFailed, VelShownPath(path).GetString());
    return false;
  }
  return true;
}

void VelWriteExchangeOutputs(CVelProject& project, const Kelo::pathname& resultBase, const Kelo::pathname& alertFile,
                             const Kelo::pathname& exchangeFolder) {
  // Offsets are counted from the reference time, so without one there is nothing to derive.
  if (!project.m_referenceTime.has || (alertFile.empty() && exchangeFolder.empty())) return;
  CVelExchangeContext ctx;
  ctx.project = &project;
  ctx.referenceTime = project.m_referenceTime.value;
  // The flags limit the reading to what is asked for. On failure the reader has logged the reason
  // and no output is touched, even if part of the context was filled.
  if (!ReadResultsForExchange(ctx, resultBase, !alertFile.empty(), !exchangeFolder.empty())) return;
  if (!alertFile.empty()) WriteAlertLog(ctx, alertFile);
  if (!exchangeFolder.empty()) WriteExchangeFiles(ctx, exchangeFolder);
}
