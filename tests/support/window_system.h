// Skips for cases that need more of the window system than the common
// ground: the case names the missing feature (platform/window.h), never
// the platform, so the same source runs on every window system and each
// skip says what would have been tested.
//
// Threads: the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window.h"

namespace velto::test {

inline bool HasWindowSystemFeature(uint32_t feature) { return (OsWindowSystemFeatures() & feature) == feature; }

} // namespace velto::test

// Inside a test body, SetUp or a void helper called from them: skips the
// case unless the window system has feature (one OS_WSF_* bit). A skip in
// SetUp skips the case; TearDown still runs.
#define VELTO_REQUIRE_WINDOW_SYSTEM(feature)                                                                           \
    do {                                                                                                               \
        if (!::velto::test::HasWindowSystemFeature(feature))                                                           \
            GTEST_SKIP() << "needs " << OsWindowSystemFeatureName(feature);                                            \
    } while (0)
