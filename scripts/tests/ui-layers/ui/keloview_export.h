#pragma once
#include "ui/base/texts.h"
