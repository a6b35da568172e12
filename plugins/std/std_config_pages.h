#pragma once
// The std module's pages of the configuration dialog: the display and
// folder pages, made with the module, and one page per layer of the layer
// manager, made afresh each time the dialog opens.
#include <memory>
#include <vector>

#include "platform/ui/tree_ctrl.h"

namespace Kelo {
class CKeloPropertySheet;
class layer_manager_impl;
}  // namespace Kelo

namespace std_plugin {

class CStdModule;
class StdDisplayPropertyPage;
class StdFolderPropertyPage;
class StdLayerPropertyPage;

class std_config_pages {
 public:
  explicit std_config_pages(CStdModule& module);
  ~std_config_pages();

  // Adds the plug-in's root item with its pages under parent; the root.
  kwin::HTREEITEM AddTo(Kelo::CKeloPropertySheet& sheet, kwin::HTREEITEM parent, Kelo::layer_manager_impl* layers);

  StdDisplayPropertyPage& display() { return *m_display; }
  StdFolderPropertyPage& folder() { return *m_folder; }
  const std::vector<std::unique_ptr<StdLayerPropertyPage>>& layers() const { return m_layers; }
  kwin::HTREEITEM layer_folder() const { return m_layerFolder; }

 private:
  CStdModule& m_module;
  std::unique_ptr<StdDisplayPropertyPage> m_display;
  std::unique_ptr<StdFolderPropertyPage> m_folder;
  std::vector<std::unique_ptr<StdLayerPropertyPage>> m_layers;
  kwin::HTREEITEM m_layerFolder = nullptr;
};

}  // namespace std_plugin
