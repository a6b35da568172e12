#pragma once
// The model side of the mark commands, ahead of the object tree: adding a
// mark through the properties dialog, editing a feature's properties, and
// importing marks from a CSV file into a container. The shape manager
// supplies the calls that belong to it (unique names, attached files) and
// refreshes its tree afterwards. The dialogs run through a replaceable
// runner, so scripted sessions can answer them.
#include <functional>
#include <vector>

#include "kernel/foundation/pathname.h"
#include "kernel/geo/latlon.h"
#include "plugins/std/std_import_dialog.h"
#include "plugins/std/std_mark_dialogs.h"
#include "ui/gis/kml/kml_document.h"

namespace std_plugin {

class CStdSettings;

// What the shape manager offers the commands.
struct mark_services {
  // A name not used by the container's direct children ("%s(%u)" from 2).
  std::function<CKeloString(const Kelo::KML::Container&, const CKeloString&)> unique_name;
  // The feature's attached files, as the embedded-file entries of its data.
  std::function<void(Kelo::KML::Feature&, const std::vector<CKeloString>&)> set_files;
};

// A new mark in the container at the position, named and styled in the
// properties dialog; null when the dialog is not confirmed. The mark is the
// container's last child and the container is opened.
Kelo::intrusive_ptr<Kelo::KML::Placemark> AddMarkTo(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, Kelo::KML::Container& container,
                                                    const Kelo::latlon& position, const Kelo::pathname& iconFolder,
                                                    const mark_services& services);

// Edits the feature's properties; false when the dialog is not confirmed.
// `renamed` tells whether the name changed.
bool EditFeatureProperties(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, Kelo::KML::Feature& feature, const Kelo::pathname& iconFolder,
                           const mark_services& services, bool& renamed);

// Imports the marks of a CSV file into the container: the import dialog
// with the choices remembered in the settings, then one mark per usable
// record. Messages name what went wrong (a file that cannot be read, or
// with no usable record, changes nothing, and the first row that gave no
// mark is named); the answer is the number of marks made. When rows gave
// no mark, how many and the first of them are told after the import: in
// `note` for the caller to show once the marks are in view, else at once.
std::size_t ImportMarksFromFile(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, Kelo::KML::Container& container,
                                const Kelo::pathname& file, CStdSettings& settings, CKeloString* note = nullptr);

}  // namespace std_plugin
