#pragma once
// The library's cursors, each loaded once on first use and then shared,
// the default push-pin picture with its anchor, and the table behind them.
#include "kernel/imaging/image_buffer.h"
#include "platform/ui/cursor.h"
#include "ui/keloview_export.h"

namespace Kelo {

#define KELO_CURSORS(X)                                                                                    \
  X(LoadArrowMinusCursor, 100, 3, 6) X(LoadArrowNormalCursor, 101, 3, 6) X(LoadArrowPlusCursor, 102, 3, 6) \
  X(LoadArrowCrossCursor, 103, 3, 6) X(LoadBlackArrowCursor, 104, 14, 9) X(LoadCrossCursor, 105, 12, 12)   \
  X(LoadMoverCursor, 106, 15, 11) X(LoadMoverArrowCursor, 107, 10, 10)                                      \
  X(LoadMoverBlackArrowCursor, 108, 15, 11) X(LoadPointMoverOffCursor, 109, 11, 13)                         \
  X(LoadPointMoverOnCursor, 110, 11, 13) X(LoadPointSelectorCursor, 111, 12, 13)                            \
  X(LoadPlusCursor, 112, 12, 12) X(LoadSPlusCursor, 113, 10, 9) X(LoadThickPlusCursor, 114, 12, 12)         \
  X(LoadSplitHorz, 115, 12, 12) X(LoadFingerCursor, 116, 13, 3) X(LoadGripOnCursor, 117, 13, 3)             \
  X(LoadGripOffCursor, 118, 13, 3) X(LoadLPlusCursor, 119, 13, 12) X(LoadSizeWECursor, 120, 10, 10)         \
  X(LoadArrowNormalMoveCursor, 121, 3, 6) X(LoadArrowNormalCopyCursor, 122, 3, 6)                           \
  X(LoadArrowNormalLinkCursor, 123, 3, 6) X(LoadArrowNormalRemoveCursor, 124, 3, 6)                         \
  X(LoadArrowNormalCrossCursor, 125, 3, 6) X(LoadSizeNSCursor, 2024, 10, 10)                                \
  X(LoadSizeNESWCursor, 2025, 8, 8) X(LoadSizeNWSECursor, 2026, 9, 8)

#define KELO_DECLARE_CURSOR(name, id, x, y) KELOVIEW_API kwin::HICON name();
KELO_CURSORS(KELO_DECLARE_CURSOR)
#undef KELO_DECLARE_CURSOR

// A picture and the point of it that marks the place: the needle's tip,
// 25 pixels from the left and 2 from the bottom of the 64 x 64 source.
struct ImageResourceInfo {
  image_buffer image;
  int anchor_x = 0;
  int anchor_y = 0;
};

// The push-pin picture at 32 x 32; empty (with the anchor set) when it
// could not be decoded.
KELOVIEW_API const ImageResourceInfo& LoadDefaultPushPinImage();

}  // namespace Kelo
