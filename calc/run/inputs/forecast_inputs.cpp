// The forecast inputs of a run (see forecast_inputs.h).
#include "calc/run/inputs/forecast_inputs.h"

#include <uuid/uuid.h>

#include <cstring>
#include <memory>

#include "calc/conditions/project.h"
#include "calc/conditions/rainfall.h"
#include "calc/run/inputs/radar_file.h"
#include "calc/run/model/replaced_file.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/messages.h"

namespace {

// Brings rainfall products into a run. LoadForecastInputs logs the settings, has the reader
// collect ten-minute frames up to the reference time and forecast frames after it, and packs them
// into one binary grid file named by a new GUID. It then writes the radar files if a folder is set
// and appends a rainfall condition that points to the grid by the same GUID. The grid is saved
// before the condition is added, so a failed save leaves the project as it was.
constexpr int64_t kHourMs = 3600000, kTenMinutesMs = 600000;

void LogError(unsigned id, const char16_t* argument) {
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id, argument).GetString());
}

// Puts the lowest byte first on any machine: 0x0102 in 4 bytes gives 02 01 00 00.
void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(uint8_t(value >> (8 * k)));
}

void PutDouble(std::vector<uint8_t>& out, double v) {
  uint64_t bits;
  // Copying the bytes gives the bit pattern of the double without breaking the aliasing rules.
  std::memcpy(&bits, &v, 8);
  PutLittleEndian(out, bits, 8);
}

}  // namespace

void LogForecastParameters(const CVelCalcSettings& s) {
  PrintLog(Kelo::syslog_info, u"%s\n", VelMessageText(VelMsg::precipParameterHeader).GetString());
  const Kelo::dt local = s.referenceTime.localtime();
  PrintLog(Kelo::syslog_info, u"> reference Time: %04d/%02d/%02d %02d:%02d:%02d\n", int(local.year), int(local.month),
           int(local.day), int(local.hour), int(local.minute), int(local.second));
  PrintLog(Kelo::syslog_info, u"> retrieve hours: %d\n", int(s.nHours));
  PrintLog(Kelo::syslog_info, u"> forecast hours: %d\n", int(s.forecastHours));
  // The corners are held in seconds of a degree: 128130 is printed as 35/35/30.
  auto d = [](uint32_t v) { return int(v / 3600); };
  auto m = [](uint32_t v) { return int(v / 60 % 60); };
  auto sec = [](uint32_t v) { return int(v % 60); };
  PrintLog(Kelo::syslog_info, u"> range: %d/%d/%d %d/%d/%d - %d/%d/%d %d/%d/%d\n", d(s.sw[0]), m(s.sw[0]), sec(s.sw[0]),
           d(s.sw[1]), m(s.sw[1]), sec(s.sw[1]), d(s.ne[0]), m(s.ne[0]), sec(s.ne[0]), d(s.ne[1]), m(s.ne[1]),
           sec(s.ne[1]));
}

CKeloString VelNewGuidText() {
  uuid_t id;
  uuid_generate_random(id);
  // A GUID text has 36 characters, and the ending zero takes one more.
  char text[37];
  uuid_unparse_lower(id, text);
  return Kelo::from_utf8(text);
}

std::vector<uint8_t> RainfallGridBytes(const OmbrixProductReader& reader) {
  const Ombrix::Crop& crop = reader.Crop();
  const std::vector<Ombrix::Frame>& frames = reader.Frames();
  std::vector<uint8_t> out;
  const size_t cells = size_t(crop.Rows()) * size_t(crop.Columns());
  // The head takes 56 bytes, then comes one 8-byte time per frame, then the 4-byte values of all
  // frames. The size is exact if each frame holds rows times columns values.
  out.reserve(56 + 8 * frames.size() + 4 * cells * frames.size());
  PutLittleEndian(out, 0x032F990Cu, 4);
  PutLittleEndian(out, 0, 4);
  PutDouble(out, crop.sw.lat);
  PutDouble(out, crop.sw.lon);
  PutDouble(out, crop.ne.lat);
  PutDouble(out, crop.ne.lon);
  PutLittleEndian(out, uint32_t(crop.Rows()), 4);
  PutLittleEndian(out, uint32_t(crop.Columns()), 4);
  PutLittleEndian(out, uint32_t(frames.size()), 4);
  PutLittleEndian(out, 0, 4);
  // Base times are in milliseconds and offsets in minutes, so an offset of 30 adds 1800000. Times
  // and value blocks follow the same frame order, which is the only link between them.
  for (const Ombrix::Frame& f : frames) PutLittleEndian(out, uint64_t(f.baseTime + int64_t(f.offset) * 60000), 8);
  for (const Ombrix::Frame& f : frames)
    for (float v : f.values) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      PutLittleEndian(out, bits, 4);
    }
  return out;
}

bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project, const Kelo::pathname& outputFolder) {
  LogForecastParameters(settings);
  OmbrixProductReader reader(settings);
  const int64_t reference = int64_t(settings.referenceTime);
  // Starts one step early because the loop adds ten minutes before it reads. With nHours = 3 there
  // are 190 / 10 = 19 reads, from three hours before the reference time up to that time itself;
  // with 0 only the reference time is read.
  int64_t t = reference - int64_t(settings.nHours) * kHourMs - kTenMinutesMs;
  for (int64_t k = 0, n = (int64_t(settings.nHours) * 60 + 10) / 10; k < n; ++k) {
    t += kTenMinutesMs;
    ReadProductFrame(reader, t, 0);
  }
  // Starts at 10 because the loop above has already read the reference time with offset 0. Two
  // forecast hours give 12 frames, all based on the reference time.
  for (int64_t offset = 10; offset <= int64_t(settings.forecastHours) * 60; offset += 10)
    ReadProductFrame(reader, reference, int32_t(offset));
  // Single reads are not checked; what counts is whether any frame and a crop came out of them.
  // Having none is no error: the run goes on without a grid file or a new condition.
  if (reader.Frames().empty() || reader.Crop().Empty()) {
    PrintLog(Kelo::syslog_warning, u"%s\n", VelMessageText(VelMsg::precipDataDoesNotExist).GetString());
    return true;
  }

  const CKeloString guid = VelNewGuidText();
  if (!outputFolder.is_directory() && !outputFolder.mkdirheir()) {
    LogError(VelMsg::createOutputFolderFailed, VelShownPath(outputFolder).GetString());
    return false;
  }
  Kelo::pathname path = outputFolder;
  // The GUID alone is the file name and is later stored in m_data, so the two must stay the same
  // for the condition to match its grid.
  path.append_component(guid.GetString());
  {
    // The block frees this copy of the grid, which can be large, before the remaining steps.
    const std::vector<uint8_t> bytes = RainfallGridBytes(reader);
    CKeloString error;
    const VelReplaceResult saved = VelWriteReplacing(
        path, [&bytes](Kelo::stdio_file_ex& file) { return file.write(bytes.data(), 1, bytes.size()); }, error);
    if (saved != VelReplaceResult::saved) {
      LogError(VelMsg::saveFileFailed, VelShownPath(path).GetString());
      return false;
    }
  }
  PrintLog(Kelo::syslog_info, u"Save %s.\n", VelShownPath(path).GetString());

  if (!settings.radarFolder.empty()) WriteRadarFiles(reader, settings.radarFolder, reference);

  // Without a rainfall manager the grid file would be read by nothing, and
  // the run would go on without the rain it was asked to take.
  auto* manager = project.Folder().FindFirstManager<CVelRainfallMgr>();
  // By now the grid file is on disk, and it stays there when this fails.
  if (!manager) {
    PrintLog(Kelo::syslog_error, u"The project has no rainfall folder to take the rainfall products of %s.\n",
             VelShownPath(path).GetString());
    return false;
  }
  auto rainfall = std::make_unique<CVelRainfall>(&project, &project);
  rainfall->m_name = VelMessageText(VelMsg::rainfallItemName);
  const Ombrix::Crop& crop = reader.Crop();
  // The corners run south-west, south-east, north-east, north-west, and the first is not repeated
  // at the end.
  rainfall->m_pts.value = Kelo::latlon_line_t{crop.sw, Kelo::latlon(crop.sw.lat, crop.ne.lon), crop.ne,
                                              Kelo::latlon(crop.ne.lat, crop.sw.lon)};
  rainfall->m_data = guid;
  rainfall->m_watershedDelineation = settings.watershedDelineation;
  // The manager takes ownership and rainfall is empty afterwards, so its fields have to be set
  // before this line.
  manager->Children().Append(std::unique_ptr<CVelCondition>(std::move(rainfall)));
  return true;
}
