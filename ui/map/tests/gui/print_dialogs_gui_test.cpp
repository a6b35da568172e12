// The print dialogs on real windows: the toolkit's print dialog opened and
// cancelled (nothing printed, the cancel as error_cancelled), and the
// printing dialog that names the document, disables the main window while it
// is up and stays open on Escape.
#include <dlfcn.h>
#include <memory>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/gtk/print.h>
#include <wx/module.h>
#include <wx/print.h>
#include <wx/timer.h>


#include "kernel/foundation/last_error.h"
#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/print_dialogs.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"

namespace print_dialogs_gui_test {

using namespace Kelo;

namespace {

// GTK's print dialog is no window of the toolkit's: it is found among GTK's
// top-level windows by its type and answered with Cancel.
struct gtk_calls {
  struct list {
    void* data;
    list* next;
    list* prev;
  };
  using list_toplevels_fn = list* (*)();
  using free_fn = void (*)(list*);
  using response_fn = void (*)(void*, int);
  using visible_fn = int (*)(void*);
  using type_name_fn = const char* (*)(unsigned long);
  list_toplevels_fn list_toplevels = reinterpret_cast<list_toplevels_fn>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
  free_fn free_list = reinterpret_cast<free_fn>(dlsym(RTLD_DEFAULT, "g_list_free"));
  response_fn respond = reinterpret_cast<response_fn>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  visible_fn visible = reinterpret_cast<visible_fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  type_name_fn type_name = reinterpret_cast<type_name_fn>(dlsym(RTLD_DEFAULT, "g_type_name"));
  bool ok() const { return list_toplevels && free_list && respond && visible && type_name; }

  // Cancels a shown dialog of that GTK type; true when there was one.
  bool cancel(const std::string& dialog_type) const {
    bool found = false;
    list* all = list_toplevels();
    for (list* l = all; l; l = l->next) {
      // GTypeInstance: its first field points at the class, whose first field is the type.
      const unsigned long type = **static_cast<unsigned long**>(l->data);
      const std::string name = type_name(type) ? type_name(type) : "";
      if (name == dialog_type && visible(l->data)) {
        respond(l->data, -6);  // GTK_RESPONSE_CANCEL
        found = true;
      }
    }
    free_list(all);
    return found;
  }
};

// Runs the dialog while GTK's dialog of the type is answered with Cancel;
// the dialog's answer, and in `shown` whether that GTK dialog came.
int run_cancelled(CKeloPrintDialog& dialog, const gtk_calls& gtk, bool setup_only, bool& shown) {
  const std::string type = setup_only ? "GtkPageSetupUnixDialog" : "GtkPrintUnixDialog";
  shown = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (gtk.cancel(type)) shown = true;
  });
  timer.Start(200);
  const int answer = dialog.DoModal();
  timer.Stop();
  return answer;
}

}  // namespace

TEST(PrintDialogGui, OpenedAndCancelledPrintsNothing) {
  gtk_calls gtk;
  ASSERT_TRUE(gtk.ok());
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "map", wxPoint(40, 40), wxSize(400, 300));
  frame->Show();
  kv_gui::pump(30);
  // The print dialog, and the page set-up dialog of the set-up-only form.
  for (const bool setup_only : {false, true}) {
    const std::string type = setup_only ? "page set-up" : "print";
    CKeloPrintDialog dialog(setup_only, CKeloPrintDialog::PD_NOSELECTION, frame);
    EXPECT_TRUE(dialog.document_title.IsEmpty());
    set_last_error(0);
    bool shown = false;
    const int answer = run_cancelled(dialog, gtk, setup_only, shown);
    EXPECT_TRUE(shown) << type << " was not seen";
    EXPECT_EQ(answer, Kelo::IDCANCEL) << type;
    EXPECT_EQ(get_last_error(), error_cancelled) << type;
  }
  frame->Destroy();
  kv_gui::pump(20);
}

// Print data made before the toolkit's printing started (the application's
// printer, taken by a pane's Print button) carries a native part of the
// generic kind: both dialogs take it without crashing, and keep its paper.
TEST(PrintDialogGui, TakesPrintDataMadeBeforeThePrintSystem) {
  gtk_calls gtk;
  ASSERT_TRUE(gtk.ok());
  // The toolkit's own print module puts the GTK factory in place.
  const auto gtk_factory = [] {
    std::unique_ptr<wxObject> module(wxCreateDynamicObject("wxGtkPrintModule"));
    auto* m = dynamic_cast<wxModule*>(module.get());
    return m && m->Init();
  };
  // Made under the generic factory; the GTK one comes back here, and at the
  // end of the case however it ends.
  const kelo_test::at_scope_end gtk_factory_back([&] { gtk_factory(); });
  wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
  wxPrintData early;
  ASSERT_TRUE(gtk_factory());
  ASSERT_FALSE(dynamic_cast<wxGtkPrintNativeData*>(early.GetNativeData()));
  early.SetPaperId(wxPAPER_A4);
  early.SetOrientation(wxLANDSCAPE);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(40, 40), wxSize(400, 300));
  frame->Show();
  kv_gui::pump(30);
  for (const bool setup_only : {false, true}) {
    const std::string type = setup_only ? "page set-up" : "print";
    CKeloPrintDialog dialog(setup_only, CKeloPrintDialog::PD_NOSELECTION | CKeloPrintDialog::PD_NOPAGENUMS, frame);
    dialog.print_data() = early;
    bool shown = false;
    EXPECT_EQ(run_cancelled(dialog, gtk, setup_only, shown), Kelo::IDCANCEL) << type;
    EXPECT_TRUE(shown) << type << " was not seen";
    EXPECT_EQ(dialog.print_data().GetPaperId(), wxPAPER_A4) << type;
    EXPECT_EQ(dialog.print_data().GetOrientation(), wxLANDSCAPE) << type;
  }
  frame->Destroy();
  kv_gui::pump(20);
}

TEST(PrintingDialogGui, NamesTheDocumentAndHoldsTheMainWindow) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "map", wxPoint(40, 40), wxSize(500, 400));
  wxWindow* previous_top = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(frame);
  frame->Show();
  kv_gui::pump(30);
  const std::string pdf = testing::TempDir() + "printing_dialog-" + std::to_string(::getpid()) + ".pdf";
  {
    CKeloPrintDC dc(make_file_print_target(pdf, 210, 297));
    CKeloPrintingDialog dialog;
    dialog.title = u"Flood map";
    ASSERT_TRUE(dialog.Create(dc, frame));
    ASSERT_TRUE(dialog.GetWxWindow());
    EXPECT_TRUE(dialog.GetWxWindow()->IsShown());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_EQ(dialog.disabled_window(), frame);
    EXPECT_EQ(dialog.GetDlgItemText(CKeloPrintingDialog::title_id), u"Flood map");
    EXPECT_EQ(dialog.GetDlgItemText(CKeloPrintingDialog::message_id), u"is being printed.");
    // Escape (the cancel command) leaves it open.
    dialog.OnCommand(2, 0);
    kv_gui::pump(20);
    EXPECT_TRUE(dialog.GetWxWindow() && dialog.GetWxWindow()->IsShown());
    // The job's pages keep the events flowing through the abort procedure.
    ASSERT_TRUE(dc.StartDocW(dialog.title));
    ASSERT_TRUE(dc.StartPage());
    ASSERT_TRUE(dc.EndPage());
    ASSERT_TRUE(dc.EndDoc());
    dialog.DestroyWindow();
    EXPECT_TRUE(frame->IsEnabled());
  }
  EXPECT_TRUE(frame->IsEnabled());
  // A disabled main window is left as it is.
  frame->Disable();
  {
    CKeloPrintDC dc(make_file_print_target(pdf, 210, 297));
    CKeloPrintingDialog dialog;
    ASSERT_TRUE(dialog.Create(dc, frame));
    EXPECT_EQ(dialog.disabled_window(), nullptr);
  }
  EXPECT_FALSE(frame->IsEnabled());
  wxTheApp->SetTopWindow(previous_top);
  frame->Destroy();
  kv_gui::pump(20);
  std::remove(pdf.c_str());
}

}  // namespace print_dialogs_gui_test
