#pragma once
// The custom colours every colour picker of the process shares: 16 values
// (0x00BBGGRR), 0xFFFFFF marking a free slot; they live with the colour
// picker button.
#include "ui/graph/style_picker_buttons.h"
