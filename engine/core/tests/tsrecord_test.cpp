// Time series and lookup tables.

#include <gtest/gtest.h>

#include "core/tsrecord.h"

namespace {
using Flowcore::CTsRecord;
}

TEST(TsRecord, Placeholder)
{
    CTsRecord s;
    EXPECT_FALSE(s.Update(1.0f));
}
