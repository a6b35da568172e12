// A job sent through GTK's print dialog to its file printer: the print DC
// draws on the page the GTK print job gives, at the job's resolution, and
// the printed file holds the page.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <wx/gtk/print.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>

#include "ui/controls/print_dialogs.h"
#include "ui/controls/print_layout.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace print_job_gui_test {

using namespace Kelo;

// Sets GTK's print settings to write a PDF, runs one print job while a timer answers the dialog,
// then reads the PDF back with pdftotext and pdfinfo. The timer has to be running before
// run_print_job is called, because the dialog is answered while that call is in progress. The
// drawing callback shares one value with the checks at the end, the device capabilities it copies
// into caps.
TEST(PrintJobGui, TheGtkJobDrawsOnItsOwnPage) {
  using set_fn = void (*)(void*, const char*, const char*);
  using list_fn = void* (*)();
  using response_fn = void (*)(void*, int);
  using type_name_fn = const char* (*)(unsigned long);
  using free_fn = void (*)(void*);
  const auto settings_set = reinterpret_cast<set_fn>(dlsym(RTLD_DEFAULT, "gtk_print_settings_set"));
  const auto list_toplevels = reinterpret_cast<list_fn>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
  const auto respond = reinterpret_cast<response_fn>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  const auto type_name = reinterpret_cast<type_name_fn>(dlsym(RTLD_DEFAULT, "g_type_name"));
  const auto free_list = reinterpret_cast<free_fn>(dlsym(RTLD_DEFAULT, "g_list_free"));
  ASSERT_TRUE(settings_set && list_toplevels && respond && type_name && free_list);
  // Named apart: the same test of another build may run at the same time.
  const std::string pdf = testing::TempDir() + "gtk_job-" + std::to_string(::getpid()) + ".pdf";
  // A file left under this name would satisfy the wait for output further down.
  std::remove(pdf.c_str());
  wxPrintDialogData data;
  data.GetPrintData().SetPrinterName("Print to File");
  data.GetPrintData().SetPaperId(wxPAPER_A4);
  // Puts the printer name and paper into GTK's settings first; the output keys are then set
  // directly on those settings.
  data.GetPrintData().ConvertToNative();
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetPrintData().GetNativeData());
  ASSERT_TRUE(native);
  settings_set(native->GetPrintConfig(), "output-uri", ("file://" + pdf).c_str());
  settings_set(native->GetPrintConfig(), "output-file-format", "pdf");
  // The dialog is answered with Print.
  struct list {
    // Same field order as GLib's GList, since the nodes are GTK's own and are read through this
    // type.
    void* data;
    list* next;
    list* prev;
  };
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    auto* all = static_cast<list*>(list_toplevels());
    for (list* l = all; l; l = l->next)
      if (std::string(type_name(**static_cast<unsigned long**>(l->data))) == "GtkPrintUnixDialog")
        respond(l->data, -5);  // GTK_RESPONSE_OK
    // Frees only the list nodes; the windows still belong to GTK.
    free_list(all);
  });
  // Repeats every 500 ms, so a dialog that is slow to open is answered on a later tick.
  timer.Start(500);
  print_device_caps caps;
  // A failed ASSERT in here leaves only the callback; the checks after the job still run.
  const bool sent = run_print_job(data, u"GTK job", [&](CKeloPrintDC& dc) {
    caps = dc.device_caps();
    ASSERT_TRUE(dc.StartDocW(u"GTK job"));
    ASSERT_TRUE(dc.StartPage());
    const CKeloPrintLayout layout(dc, {20, 20, 20, 20});
    kwin::CFont font;
    layout.CreatePointFont(font, 24, true, true);
    dc.SelectObject(&font);
    dc.TextOut(layout.page_rect.left, layout.page_rect.top, u"Through the print system");
    ASSERT_TRUE(dc.EndPage());
    ASSERT_TRUE(dc.EndDoc());
  }, true);
  timer.Stop();
  EXPECT_TRUE(sent) << wxPrinter::GetLastError();
  EXPECT_GT(caps.logpixelsx, 0);
  EXPECT_GT(caps.horzres, 0);
  // Testing exists first matters: file_size throws on a missing file.
  kv_gui::pump_until([&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0; }, 5000);
  auto output_of = [](const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
      ::pclose(p);
    }
    return text;
  };
  // Error output is merged in, so a missing tool shows up in the failure message.
  const std::string text = output_of("pdftotext '" + pdf + "' - 2>&1");
  EXPECT_NE(text.find("Through the print system"), std::string::npos) << text;
  const std::string info = output_of("pdfinfo '" + pdf + "' 2>&1");
  // A4 in points: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89.
  EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  // The page in device pixels at the job's resolution: A4 wide.
  EXPECT_EQ(caps.horzres, int(210 * caps.logpixelsx / 25.4 + 0.5));
  std::remove(pdf.c_str());
}

}  // namespace print_job_gui_test
