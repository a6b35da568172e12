#pragma once
// Crosses: a service reaching the shell.
#include "calc/run/shell/app.h"
