#pragma once
// Crosses: the geometry reaching the shell.
#include "calc/run/shell/app.h"
