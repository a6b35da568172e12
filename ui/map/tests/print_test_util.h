#pragma once
// What the printing tests share: texts as "#id", message boxes counted, the
// system log in a file of the test's own, and the poppler tools that read
// the PDF files back (pdfinfo, pdftotext, pdftoppm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "ui/controls/map_tool_services.h"

namespace kelo_print_test {

inline std::vector<std::string>& boxes() {
  static std::vector<std::string> shown;
  return shown;
}

inline std::string ascii(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += char(*s < 0x80 ? *s : '?');
  return out;
}

// Texts by id, message boxes recorded, the process log captured.
class print_env {
 public:
  class id_texts : public Kelo::map_tool_services {
   public:
    CKeloString text(unsigned id, const char16_t*) override {
      CKeloString s;
      s.Format(u"#%u", id);
      return s;
    }
  };

  print_env() {
    previous_services = Kelo::set_tool_services(&texts);
    previous_box = Kelo::set_message_box_handler([](const char16_t* text, unsigned style) {
      boxes().push_back(ascii(text) + (style == Kelo::MB_ICONEXCLAMATION ? " (warning)" : ""));
      return int(Kelo::IDOK);
    });
    boxes().clear();
  }
  ~print_env() {
    Kelo::set_tool_services(previous_services);
    Kelo::set_message_box_handler(previous_box);
  }

  std::string log_text() const { return log.text(); }
  // Files of the tree's top folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(tree.root()))
      if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  kelo_test::temp_tree tree;
  kelo_test::log_capture log;
  id_texts texts;
  Kelo::map_tool_services* previous_services = nullptr;
  Kelo::message_box_handler previous_box = nullptr;
};

// The standard output of a command.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// A line of pdfinfo's answer ("Pages", "Page size").
inline std::string pdfinfo(const std::string& pdf, const std::string& field) {
  const std::string all = run("pdfinfo '" + pdf + "'");
  const size_t at = all.find(field + ":");
  if (at == std::string::npos) return {};
  size_t begin = all.find_first_not_of(' ', at + field.size() + 1);
  return all.substr(begin, all.find('\n', begin) - begin);
}

inline std::string pdftext(const std::string& pdf) { return run("pdftotext -layout '" + pdf + "' -"); }

}  // namespace kelo_print_test
