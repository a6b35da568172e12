// The engine-wide drawing handlers and log function.

#include "core/callbacks.h"

namespace Flowcore {
namespace {

DrawHandlers g_draw{};
PrintLogCallback g_log = nullptr;

}  // namespace

const DrawHandlers& GetDrawHandlers()
{
    return g_draw;
}

PrintLogCallback GetPrintLogCallback()
{
    return g_log;
}

// A slot left unset is skipped: drawing is only a view of the model, and a
// missing handler must not bring the calculation down.
void DrawPoint(double x, double y, int32_t colour)
{
    if (g_draw.drawPoint)
        g_draw.drawPoint(g_draw.userData, x, y, colour);
}

void DrawLine(double x0, double y0, double x1, double y1, int32_t colour)
{
    if (g_draw.drawLine)
        g_draw.drawLine(g_draw.userData, x0, y0, x1, y1, colour);
}

void DrawFlush(int force)
{
    if (g_draw.flushBlock)
        g_draw.flushBlock(g_draw.userData, force);
}

void DrawRect(double x0, double y0, double x1, double y1, int32_t colour)
{
    DrawLine(x0, y0, x1, y0, colour);
    DrawLine(x1, y0, x1, y1, colour);
    DrawLine(x1, y1, x0, y1, colour);
    DrawLine(x0, y1, x0, y0, colour);
}

void DrawCross(double x0, double y0, double x1, double y1)
{
    DrawLine(x0, y0, x1, y1, 0);
    DrawLine(x1, y0, x0, y1, 0);
}

}  // namespace Flowcore

FLOWCORE_API void FcCtrl_SetDrawHandlers(const DrawHandlers* handlers)
{
    Flowcore::g_draw = handlers ? *handlers : DrawHandlers{};
}

FLOWCORE_API void FcCtrl_SetPrintLogCallback(PrintLogCallback log)
{
    Flowcore::g_log = log;
}
