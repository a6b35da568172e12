#pragma once
// Series tables handed to the engine as arrays or as pairs.
#include <cstddef>
#include <vector>

#include "calc/conditions/value_forms.h"

// Keys and values in order (replaced), a row whose key repeats the previous
// one left out; no rows give the row (0, 0); with pad a single row gets a
// second one a second later with the same value. Returns the number of keys.
size_t MakeSeriesArrays(const CVelPairTable& rows, std::vector<float>& keys, std::vector<float>& values, bool pad);
// All rows (replaced); no rows give (0, 0) and an odd count gets a last row a
// second after the last with the same value.
void MakeSeriesPairs(const CVelPairTable& rows, CVelPairTable& out);
