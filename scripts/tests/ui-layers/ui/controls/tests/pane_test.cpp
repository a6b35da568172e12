#include "ui/framework/frame_wnd.h"
