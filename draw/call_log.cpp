/*
 * Stores calls as a name and argument text, and formats numbers and pointers for it. A single
 * process-wide flag decides whether add keeps an entry, while each log counts its own changes.
 */
#include "draw/call_log.h"

#include <atomic>
#include <cstdio>

#include "kernel/foundation/kelo_format.h"

namespace Kelo::draw {

namespace {
std::atomic<bool> g_recording{true};
}

// Relaxed order suffices because the flag publishes no other data.
void call_log::set_recording(bool on) { g_recording.store(on, std::memory_order_relaxed); }
bool call_log::recording() { return g_recording.load(std::memory_order_relaxed); }

// The count rises before the flag is tested, so dropped calls still show as changes.
void call_log::add(std::string name, std::string args) {
  ++m_changes;
  if (recording()) m_calls.push_back({std::move(name), std::move(args)});
}

std::vector<std::string> call_log::texts() const {
  std::vector<std::string> out;
  out.reserve(m_calls.size());
  for (const auto& c : m_calls) out.push_back(c.text());
  return out;
}

std::vector<recorded_call> call_log::named(const std::string& name) const {
  std::vector<recorded_call> out;
  for (const auto& c : m_calls)
    if (c.name == name) out.push_back(c);
  return out;
}

std::string arg(double value) {
  char buf[40];
  Kelo::format_to(buf, sizeof buf, "%.16g", value);
  return buf;
}

std::string arg(const void* identity) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%p", identity);
  return buf;
}

}  // namespace Kelo::draw
