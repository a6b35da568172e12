#include "ui/base/texts.h"
#include "ui/framework/frame_wnd.h"
