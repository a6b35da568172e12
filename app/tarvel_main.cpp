// The program's objects made when it loads: its resource texts
// ("Tarvel.res.xml", joining the chain that start-up initialises) and the
// application object.
#include <wx/app.h>

#include "app/tarvel_app.h"
#include "kernel/xml/resource_mgr.h"

namespace {

const Kelo::resource_initialize_data no_ids = {nullptr, 0, 0, nullptr, 0, nullptr, 0};
Kelo::resource_mgr g_tarvelResources(u"Tarvel.res.xml", no_ids);

}  // namespace

wxIMPLEMENT_APP(CTarvelApp);
