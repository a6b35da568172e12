// The configuration pages' tree: "environment" with the display and folder
// pages and the folder "layer" with a page per layer.
#include "plugins/std/std_config_pages.h"

#include "kernel/data/layer_manager.h"
#include "plugins/std/std_display_page.h"
#include "plugins/std/std_folder_page.h"
#include "plugins/std/std_layer_page.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/property_sheet.h"

namespace std_plugin {

using namespace Kelo;

namespace {
// Pictures of the module's image list.
constexpr int display_image = 10, folder_image = 28, layer_image = 17;
}  // namespace

std_config_pages::std_config_pages(CStdModule& module)
    : m_module(module),
      m_display(std::make_unique<StdDisplayPropertyPage>(&module)),
      m_folder(std::make_unique<StdFolderPropertyPage>(&module, nullptr)) {}

// Defined here because the header only forward-declares the page classes, and unique_ptr needs the
// complete types to delete them.
std_config_pages::~std_config_pages() = default;

// The sheet gets bare pointers while the pages stay owned here, so this object must outlive the
// sheet's use of them.
kwin::HTREEITEM std_config_pages::AddTo(CKeloPropertySheet& sheet, kwin::HTREEITEM parent,
                                        layer_manager_impl* layers) {
  const wxImageList* images = &m_module.default_image_list();
  const kwin::HTREEITEM root = sheet.AddRoot(resources().getString(text::environment), parent);
  sheet.AddPage(m_display.get(), m_display->GetPageCaption(), display_image, display_image, images, root);
  sheet.AddPage(m_folder.get(), m_folder->GetPageCaption(), folder_image, folder_image, images, root);
  m_layerFolder = sheet.AddFolder(resources().getString(text::layer), layer_image, layer_image, images, root);
  sheet.SetEmptyNote(m_layerFolder, resources().getString(text::noLayers));
  // Destroys the layer pages of the previous call, so an earlier sheet must be done with them by
  // now.
  m_layers.clear();
  // Without a layer manager the folder is still added, but gets no pages.
  const int count = layers ? layers->layer_size() : 0;
  for (int i = 0; i < count; ++i) {
    // Growing the vector moves only the unique_ptrs, so page addresses already given to the sheet
    // stay valid.
    m_layers.push_back(std::make_unique<StdLayerPropertyPage>(&m_module, layers, std::uint32_t(i)));
    StdLayerPropertyPage& page = *m_layers.back();
    sheet.AddPage(&page, page.GetPageCaption(), layer_image, layer_image, images, m_layerFolder);
  }
  // Comes after the loop, since a tree item has nothing to open until it has children.
  sheet.tree().Expand(m_layerFolder, kwin::TVE_EXPAND);
  return root;
}

// Adds nothing and returns null while the module has no pages object.
kwin::HTREEITEM CStdModule::OnAddConfigPages(CKeloPropertySheet& sheet, kwin::HTREEITEM parent) const {
  return m_configPages ? m_configPages->AddTo(sheet, parent, layer_mgr().get()) : nullptr;
}

}  // namespace std_plugin
