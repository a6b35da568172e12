#pragma once
// Does not cross: the shell stands on every floor.
#include "calc/run/loop/step.h"
#include "calc/run/services/log.h"
