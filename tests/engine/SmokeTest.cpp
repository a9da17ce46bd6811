/*
 * A smoke test: a default LimitEngine constructs and reports maxBlockSize 512.
 */
#include <gtest/gtest.h>
#include "engine/LimitEngine.h"

TEST (Smoke, Builds) { LimitEngine e; EXPECT_EQ (e.maxBlockSize, 512); }
