#pragma once
// The forecast loader hydrorun gives the project it loads.
#include "calc/run/services/forecast_loader.h"

IVelForecastLoader& VelRunForecastLoader();
