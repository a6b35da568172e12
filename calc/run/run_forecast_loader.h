#pragma once
// The forecast loader hydrorun gives the project it loads.
#include "calc/run/forecast_loader.h"

IVelForecastLoader& VelRunForecastLoader();
