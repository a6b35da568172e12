#pragma once
// The object pane's mark commands: placing a mark in the selected container
// and moving the selected mark (map tools that toggle), editing the
// selected feature's properties, and importing marks from a CSV file into
// the selected container. The shape manager routes the commands here.
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/geo/latlon.h"
#include "ui/gis/kml/kml_features.h"

namespace kwin {
class CCmdUI;
}

namespace std_plugin {

class CStdShapeMgr;

// False for a command that is not a mark command.
bool OnMarkCommand(CStdShapeMgr& manager, unsigned id, int code);
bool OnUpdateMarkCommand(CStdShapeMgr& manager, kwin::CCmdUI& ui);

// A new mark in the container at the position, through the properties
// dialog; it is listed in the tree, selected and drawn. False when the
// container lies in no loaded document or the dialog is cancelled.
bool AddMark(CStdShapeMgr& manager, const Kelo::intrusive_ptr<Kelo::KML::Container>& container,
             const Kelo::latlon& position);
// Puts the mark's point at the position and redraws it; nothing when the
// mark lies in no loaded document or has lost its point.
void MoveMark(CStdShapeMgr& manager, const Kelo::intrusive_ptr<Kelo::KML::Placemark>& mark,
              const Kelo::latlon& position);

}  // namespace std_plugin
