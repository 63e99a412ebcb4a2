// The screen cursor table and the cursor settings of the headless desktop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cursor_table.h"
#include "support/window_system.h"

namespace {

struct CursorTable : ::testing::Test {
    void SetUp() override { OsResetScreenCursors(); }
    void TearDown() override { OsResetScreenCursors(); }
    static OsHCURSOR Make(int32_t size = 16) {
        std::vector<uint32_t> px(size_t(size) * size, 0xFF000000);
        return OsCreateCursor(px.data(), size, size, 1, 1);
    }
    static bool Alive(OsHCURSOR c) {
        OsCursorInfo info;
        return OsGetCursorInfo(c, &info);
    }
};

TEST_F(CursorTable, UninstalledNumbersAnswerTheSystemsCursor) {
    struct Case {
        int32_t number;
        uint32_t standard; // 0: none
    } cases[] = {{0, OS_IDC_ARROW},
                 {OS_CR_ARROW, OS_IDC_ARROW},
                 {OS_CR_CROSS, OS_IDC_CROSS},
                 {OS_CR_IBEAM, OS_IDC_IBEAM},
                 {OS_CR_HOURGLASS, OS_IDC_WAIT},
                 {OS_CR_SIZENS, OS_IDC_SIZENS},
                 {OS_CR_SIZEWE, OS_IDC_SIZEWE},
                 {OS_CR_SIZENWSE, OS_IDC_SIZENWSE},
                 {OS_CR_SIZENESW, OS_IDC_SIZENESW},
                 {OS_CR_SIZEALL, OS_IDC_SIZEALL},
                 {OS_CR_NO, OS_IDC_NO},
                 {OS_CR_HANDPOINT, OS_IDC_HAND},
                 {OS_CR_NONE, 0},
                 {205, OS_IDC_ARROW},
                 {-99, OS_IDC_ARROW}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.standard ? OsLoadCursor(c.standard) : nullptr, OsGetScreenCursor(c.number)) << c.number;
        EXPECT_FALSE(OsScreenCursorInstalled(c.number)) << c.number;
    }
}

TEST_F(CursorTable, ReplacingDestroysTheOldCursorAndTheShownOneFollows) {
    OsHCURSOR a = Make(), b = Make();
    ASSERT_TRUE(OsSetScreenCursor(-21, a));
    EXPECT_EQ(a, OsGetScreenCursor(-21));
    OsSetCursor(a);
    ASSERT_TRUE(OsSetScreenCursor(-21, b));
    EXPECT_FALSE(Alive(a));
    EXPECT_EQ(b, OsGetCursor());
    ASSERT_TRUE(OsSetScreenCursor(-21, nullptr)); // back to the system's hand
    EXPECT_FALSE(Alive(b));
    EXPECT_EQ(OsLoadCursor(OS_IDC_HAND), OsGetScreenCursor(-21));
    EXPECT_EQ(OsLoadCursor(OS_IDC_HAND), OsGetCursor());
}

TEST_F(CursorTable, ACursorUnderTwoNumbersLivesUntilBothLetGo) {
    OsHCURSOR a = Make();
    ASSERT_TRUE(OsSetScreenCursor(0, a));
    ASSERT_TRUE(OsSetScreenCursor(-2, a));
    ASSERT_TRUE(OsSetScreenCursor(0, Make()));
    EXPECT_TRUE(Alive(a));
    ASSERT_TRUE(OsSetScreenCursor(-2, nullptr));
    EXPECT_FALSE(Alive(a));
}

TEST_F(CursorTable, UnknownHandlesAreRefusedAndResetFreesEverything) {
    OsHCURSOR a = Make();
    ASSERT_TRUE(OsSetScreenCursor(7, a));
    OsHCURSOR gone = Make();
    ASSERT_TRUE(OsDestroyCursor(gone));
    EXPECT_FALSE(OsSetScreenCursor(7, gone));
    EXPECT_EQ(a, OsGetScreenCursor(7));
    OsResetScreenCursors();
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(OsScreenCursorInstalled(7));
}

TEST_F(CursorTable, CursorSizeAndShadowSettings) {
    // The start-up settings and changing them are the headless desktop's.
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    int32_t w = 0, h = 0;
    OsGetSystemCursorSize(&w, &h);
    EXPECT_EQ(32, w);
    EXPECT_EQ(32, h);
    EXPECT_TRUE(OsGetCursorShadow());
    for (auto [cw, ch] : {std::pair{15, 32}, {32, 257}, {0, 0}, {-48, 48}}) EXPECT_FALSE(OsSetSystemCursorSize(cw, ch));
    OsGetSystemCursorSize(&w, &h);
    EXPECT_EQ(32, w);
    ASSERT_TRUE(OsSetSystemCursorSize(48, 64));
    OsSetCursorShadow(false);
    OsGetSystemCursorSize(&w, &h);
    EXPECT_EQ(48, w);
    EXPECT_EQ(64, h);
    EXPECT_FALSE(OsGetCursorShadow());
    OsResetScreenCursors();
    OsGetSystemCursorSize(&w, &h);
    EXPECT_EQ(32, w);
    EXPECT_TRUE(OsGetCursorShadow());
}

} // namespace
