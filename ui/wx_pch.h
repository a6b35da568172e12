// Precompiled for every source of the UI library and its GUI programs: the
// toolkit's headers dominate their compile time.
#pragma once
#include <wx/wx.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/statline.h>
#include <wx/uiaction.h>
