#pragma once
// What the mark tools and the attribute command do to a KML feature with
// the properties dialog's values: the dialog filled from a feature, a new
// mark at a picked position, and a mark's own icon and label style.
#include "kernel/geo/latlon.h"
#include "plugins/std/std_mark_dialogs.h"
#include "ui/gis/kml/kml_document.h"

namespace std_plugin {

// The point of a placemark whose geometry is a point; null otherwise.
Kelo::KML::Point* MarkPoint(const Kelo::KML::Feature* feature);

// Fills the dialog from a feature of the document: its name (an unnamed
// root shows the file's name), description and attached files; the icon
// and label values in force for a mark, none for other features.
void LoadAttributeDialog(Kelo::KML::Kml& kml, const Kelo::KML::Feature& feature, CKmlAttributeDialog& dialog);

// A new mark with the dialog's name, description, icon and label at the
// position (altitude 0). The attached files are the caller's to set.
Kelo::intrusive_ptr<Kelo::KML::Placemark> NewMark(const CKmlAttributeDialog& dialog, const Kelo::latlon& position);

// The dialog's icon and label into the mark's own style: the last inline
// Style (a new one when it has none) gets its IconStyle and LabelStyle set
// and an empty BalloonStyle when it has none.
void ApplyMarkStyle(Kelo::KML::Placemark& mark, const CKmlAttributeDialog& dialog);

}  // namespace std_plugin
