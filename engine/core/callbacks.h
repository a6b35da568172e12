#pragma once
// Engine-wide drawing and logging through the handlers the calculation
// program registered (FcCtrl_SetDrawHandlers, FcCtrl_SetPrintLogCallback).
// Call these only on the thread that called into the engine, never from a
// parallel loop over cells.

#include <cstdint>

#include "Flowcore.h"

namespace Flowcore {

// The engine-wide copy of the drawing handlers; all zero until set.
const DrawHandlers& GetDrawHandlers();
PrintLogCallback GetPrintLogCallback();

// Slots 1, 2 and 5; an unset slot is skipped.
void DrawPoint(double x, double y, int32_t colour);
void DrawLine(double x0, double y0, double x1, double y1, int32_t colour);
void DrawFlush(int force);
// The four edges of the box: bottom, right, top, left.
void DrawRect(double x0, double y0, double x1, double y1, int32_t colour);
// Both diagonals, always in colour 0.
void DrawCross(double x0, double y0, double x1, double y1);

// Passes the format and arguments through unchanged with priority 5; the
// message is dropped when no log function is registered.
template <class... Args>
void Log(const char* format, Args... args)
{
    if (PrintLogCallback log = GetPrintLogCallback())
        log(5u, format, args...);
}

}  // namespace Flowcore
