// Label, bevel and bordered control: auto-size edges, the engraved
// disabled caption, text flags, bevel transparency and clicks, bevel
// colours, border widths and the border painter, the high-visibility setting.
#include <algorithm>
#include <memory>

#include "controls/border_styles.h"
#include "controls/look_settings.h"
#include "controls/paint_root.h"
#include "controls/quick_bordered_control.h"
#include "controls/quick_label.h"
#include "controls/vector_bevel.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/paint_fixtures.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

constexpr const char16_t* kGeneral = u"Software\\Corvane\\Shared\\General";

class Plate : public TQuickCustomControl {
public:
    explicit Plate(TComponent* Owner, uint32_t Pixel) : TQuickCustomControl(Owner), pixel(Pixel) {}
    void Paint() override {
        if (TDIB* d = QuickCanvas()->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, pixel);
    }
    uint32_t pixel;
};

using BlueForm = velto::test::FilledForm;

class SimpleControls : public AppTest {
protected:
    static void SetUpTestSuite() {
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
    }
    void MakeForm(uint32_t platePixel = 0xFF808080) {
        form = std::make_unique<BlueForm>(nullptr);
        form->SetBounds(100, 100, 300, 120);
        plate = new Plate(form.get(), platePixel);
        plate->SetBounds(0, 0, 300, 120);
        plate->SetParent(form.get());
        SetPaintRoot(plate, true);
    }
    TQuickLabel* AddLabel(const std::u16string& caption, TAlignment a, TRect r) {
        auto* l = new TQuickLabel(form.get());
        l->QuickFont().SetName("P_Normal");
        l->QuickFont().SetHeight(16);
        l->SetAlignment(a);
        l->SetBoundsRect(r);
        l->SetParent(plate);
        l->SetCaption(caption);
        return l;
    }
    std::unique_ptr<BlueForm> form;
    Plate* plate = nullptr;
};

TEST_F(SimpleControls, AutoSizingLabelKeepsTheEdgeItsAlignmentPins) {
    MakeForm();
    auto* right = AddLabel(u"Go", TAlignment::taRightJustify, Rect(100, 10, 200, 30));
    auto* centre = AddLabel(u"Go", TAlignment::taCenter, Rect(100, 40, 200, 60));
    auto* left = AddLabel(u"Go", TAlignment::taLeftJustify, Rect(100, 70, 200, 90));
    int32_t rightEdge = right->Left() + right->Width();
    EXPECT_GT(right->Width(), 0);
    EXPECT_LT(right->Width(), 100) << "sized to its caption";
    right->SetCaption(u"Go further");
    EXPECT_EQ(right->Left() + right->Width(), rightEdge);
    EXPECT_GT(right->Width(), 30);

    int32_t l0 = centre->Left(), w0 = centre->Width();
    centre->SetCaption(u"Go further");
    int32_t grow = centre->Width() - w0;
    ASSERT_GT(grow, 0);
    EXPECT_EQ(l0 - centre->Left(), grow / 2) << "the extra pixel of odd growth goes to the right";
    EXPECT_EQ(centre->Left() + centre->Width() - (l0 + w0), grow - grow / 2);

    int32_t ll = left->Left();
    left->SetCaption(u"Go further");
    EXPECT_EQ(left->Left(), ll);
}

TEST_F(SimpleControls, OddGrowthOfACentredLabelGoesRight) {
    MakeForm();
    auto* c = AddLabel(u"Growing", TAlignment::taCenter, Rect(100, 40, 200, 60));
    int32_t w = c->Width();
    ASSERT_GT(w, 10);
    // Three pixels narrower than its text, then sized again: growth 3.
    c->SetOptions(0);
    c->SetBounds(100, 40, w - 3, 20);
    c->SetOptions(loAutoSize);
    EXPECT_EQ(c->Width(), w);
    EXPECT_EQ(c->Left(), 100 - 1);
    EXPECT_EQ(c->Left() + c->Width(), 100 + (w - 3) + 2);
}

TEST_F(SimpleControls, ShowDisabledCaptionIsEngravedAroundTheBackground) {
    MakeForm();
    auto* l = AddLabel(u"STATUS", TAlignment::taLeftJustify, Rect(20, 20, 200, 60));
    l->QuickFont().SetHeight(24);
    l->SetColor(TColor(0x808080)); // lum 0.5
    l->SetOptions(loAutoSize | loShowDisabled);
    form->Show();
    Pump();
    int lo = 255, hi = 0;
    TPoint o = l->ClientToScreen(TPoint{0, 0});
    TRect out = l->GetRect_Outside();
    for (int y = out.Top; y < out.Bottom; ++y)
        for (int x = out.Left; x < out.Right; ++x) {
            uint32_t p = ScreenPixel(o.X + x, o.Y + y);
            EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "grey stays grey";
            lo = std::min(lo, int(p & 0xFF));
            hi = std::max(hi, int(p & 0xFF));
        }
    EXPECT_EQ(hi, 128 + 30) << "shadow 30 levels brighter";
    EXPECT_EQ(lo, 128 - 43) << "text 43 levels darker";
}

struct FlagCase {
    TAlignment align;
    TQuickLabelOptions options;
    uint32_t flags;
};

TEST_F(SimpleControls, TextFlagsFollowAlignmentAndOptions) {
    MakeForm();
    const FlagCase cases[] = {
        {TAlignment::taLeftJustify, 0, 0x8000},
        {TAlignment::taRightJustify, 0, 0x8001},
        {TAlignment::taCenter, 0, 0x8002},
        {TAlignment::taLeftJustify, loWordWrap | loEndEllipsis, 0x8840},
        {TAlignment::taLeftJustify, loPathEllipsis | loVCenter, 0x8118},
        {TAlignment::taLeftJustify, loVCenter | loVCenterUpper, 0x8020},
        {TAlignment::taRightJustify, loKeepInside, 0x2008001},
        {TAlignment::taCenter, loKeepInside, 0x8002},
        {TAlignment::taLeftJustify, loHCenter | loKeepInside, 0x8002},
    };
    for (const FlagCase& c : cases) {
        auto* l = new TQuickLabel(form.get());
        l->SetOptions(c.options);
        l->SetAlignment(c.align);
        EXPECT_EQ(l->TextFlags(), c.flags) << "options " << c.options;
        delete l;
    }
    auto* l = new TQuickLabel(form.get());
    EXPECT_EQ(l->Width(), 64);
    EXPECT_EQ(l->Height(), 16);
    EXPECT_EQ(l->TextLevel, 272);
    EXPECT_TRUE(l->QuickFlags() & qfNoFlicker);
    l->SetOptions(loTransparent | loNoClicks);
    EXPECT_TRUE(l->QuickFlags() & qfTransparent);
    EXPECT_FALSE(l->QuickFlags() & qfSolid);
    delete l;
}

TEST_F(SimpleControls, OnlyPlainBevelIsOpaqueAndNoBevelTakesClicks) {
    MakeForm();
    auto* b = new TVectorBevel(form.get());
    b->SetBounds(10, 10, 100, 50);
    b->SetParent(plate);
    for (int s = 0; s <= int(TVectorBevelStyle::VB_PlainRoundedGradient); ++s) {
        b->SetStyle(TVectorBevelStyle(s));
        bool plain = TVectorBevelStyle(s) == TVectorBevelStyle::VB_Plain;
        EXPECT_EQ(bool(b->QuickFlags() & qfTransparent), !plain) << "style " << s;
        EXPECT_EQ(bool(b->ControlStyle & csOpaque), plain) << "style " << s;
        EXPECT_EQ(b->Perform(CM_HITTEST, 0, PointToLParam(5, 5)), 0);
    }
    EXPECT_EQ(plate->ControlAtPos(TPoint{20, 20}), nullptr) << "clicks pass through";
    // A plain bevel paints its colour (red and blue exchanged from the colour value).
    b->SetStyle(TVectorBevelStyle::VB_Plain);
    b->SetColor(TColor(0x0000FF)); // red in the low byte
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 50, 100 + 30), 0xFFFF0000u);
    b->SetStyle(TVectorBevelStyle::VB_OpaqueSingle);
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 10, 100 + 30), 0xFFFF0000u) << "the outline";
    EXPECT_EQ(ScreenPixel(100 + 50, 100 + 30), 0xFF808080u) << "inside shows the plate";
}

TEST_F(SimpleControls, BevelColoursFromDepthAndLuminance) {
    TBevelColors c = MakeBevelColors(0x808080, 86);
    EXPECT_NEAR(c.Amount, 86 * (128.0 * 65536 / 16777216.0), 1e-4);
    EXPECT_EQ(c.Dark, 0x555555);
    EXPECT_EQ(c.Light, 0xABABAB);
    EXPECT_EQ(c.Corner, TColor(0xCBCBCB)); // 128 + round(1.75 x 43)
    TBevelColors z = MakeBevelColors(0x336699, 0);
    EXPECT_EQ(z.Dark, 0x336699);
    EXPECT_EQ(z.Light, 0x336699);
    TBevelColors sat = MakeBevelColors(0xFFFFFF, 200);
    EXPECT_EQ(sat.Light, 0xFFFFFF) << "saturates";
}

TEST_F(SimpleControls, BorderStyleTableAndWidths) {
    EXPECT_EQ(BorderWidth(bsNone), 0);
    EXPECT_EQ(BorderWidth(bsRaised), 0);
    EXPECT_EQ(BorderWidth(bsRounded), 1);
    EXPECT_EQ(BorderWidth(bsRoomSingle), 1);
    EXPECT_EQ(BorderWidth(bsDouble), 2);
    EXPECT_EQ(BorderWidth(bsOpaqueDoubleAlt), 2);
    for (int s = 0; s < kQuickBorderStyleCount; ++s) {
        TQuickBorderStyle st = TQuickBorderStyle(s);
        if (st == bsUnknown) continue;
        EXPECT_EQ(BorderStyleFromEx(BorderStyleToEx(st)), st) << s;
    }
    EXPECT_EQ(BorderStyleFromEx(bsxMiter), bsUnknown);
    EXPECT_EQ(BorderStyleFromEx(0), bsNone);
}

TEST_F(SimpleControls, BorderPainterDrawsBevelEdgesAndNothingForRounded) {
    TBevelColors c = MakeBevelColors(0x808080, 86);
    auto px = [](TColor v) {
        return 0xFF000000u | ((uint32_t(v) & 0xFF) << 16) | (uint32_t(v) & 0xFF00) | ((uint32_t(v) >> 16) & 0xFF);
    };
    TDIB d(10, 10, 32);
    d.FillRect(TRect{0, 0, 10, 10}, 0xFF123456);
    PaintBorder(bsRounded, d, TRect{0, 0, 10, 10}, c);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(d.GetPixel(x, y), 0xFF123456u);
    PaintBorder(bsSingle, d, TRect{0, 0, 10, 10}, c);
    EXPECT_EQ(d.GetPixel(5, 0), px(c.Dark));
    EXPECT_EQ(d.GetPixel(0, 5), px(c.Dark));
    EXPECT_EQ(d.GetPixel(5, 9), px(c.Light));
    EXPECT_EQ(d.GetPixel(9, 5), px(c.Light));
    EXPECT_EQ(d.GetPixel(9, 9), px(c.Corner));
    EXPECT_EQ(d.GetPixel(5, 5), 0xFF123456u);
    PaintBorder(bsRaised, d, TRect{0, 0, 10, 10}, c);
    EXPECT_EQ(d.GetPixel(5, 0), px(c.Light));
    EXPECT_EQ(d.GetPixel(5, 9), px(c.Dark));
    EXPECT_EQ(d.GetPixel(0, 0), px(c.Corner));
    PaintBorder(bsFlatDouble, d, TRect{0, 0, 10, 10}, c);
    EXPECT_EQ(d.GetPixel(5, 9), px(c.Light));
    EXPECT_EQ(d.GetPixel(5, 1), 0xFF000000u) << "black frame inset by 1";
    EXPECT_EQ(d.GetPixel(5, 5), 0xFF123456u);
}

TEST_F(SimpleControls, BorderedControlReservesItsBorderOnlyWhenItOwnsTheWindow) {
    MakeForm(0xFF808080);
    auto* own = new TQuickBorderedControl(form.get());
    own->SetBounds(10, 10, 60, 40);
    own->SetParent(form.get());
    SetPaintRoot(own, true);
    own->SetBorderStyle(bsRounded);
    auto* inner = new TQuickBorderedControl(form.get());
    inner->SetBounds(100, 10, 60, 40);
    inner->SetParent(plate);
    inner->SetBorderStyle(bsDouble);
    form->Show();
    Pump();
    EXPECT_EQ(own->ClientRect(), Rect(0, 0, 58, 38)) << "bsRounded reserves one pixel";
    EXPECT_EQ(inner->ClientRect(), Rect(0, 0, 60, 40)) << "painted by a root: no window border";
    EXPECT_EQ(own->Perform(OS_WM_NCHITTEST, 0, 0), OsLRESULT(OS_HTCLIENT));
    own->SetBorderStyle(bsDouble);
    EXPECT_EQ(own->ClientRect(), Rect(0, 0, 56, 36));
    // Bevel colours come from the parent's background colour.
    inner->SetBevelDepth(0);
    EXPECT_EQ(inner->BevelColors().Dark, TColor(ColorToRGB(plate->GetBackColor())));
    TRect content;
    own->GetContentRect(content);
    EXPECT_EQ(content, own->ClientRect());
}

TEST_F(SimpleControls, HighVisibilityIsReadOnceFromTheUsersSettings) {
    velto::test::ResetRegistry();
    SetHighVisibility(false);
    LoadHighVisibility();
    EXPECT_FALSE(HighVisibility()) << "missing key keeps the value";
    uint32_t one = 1;
    OsRegSetValue(OS_HKEY_CURRENT_USER, kGeneral, u"High Visibility", OS_REG_DWORD, &one, 4);
    LoadHighVisibility();
    EXPECT_TRUE(HighVisibility());
    velto::test::SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"High Visibility", u"0");
    LoadHighVisibility();
    EXPECT_FALSE(HighVisibility());
    velto::test::SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"High Visibility", u"yes");
    LoadHighVisibility();
    EXPECT_FALSE(HighVisibility()) << "not a number: unchanged";
    velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
}

TEST_F(SimpleControls, OwnWindowBorderIsDrawnInTheFrameAroundTheClient) {
    MakeForm(0xFF808080);
    auto* own = new TQuickBorderedControl(form.get());
    own->SetBounds(10, 10, 60, 40);
    own->SetParent(form.get());
    SetPaintRoot(own, true);
    own->SetBorderStyle(bsSingle);
    form->Show();
    Pump();
    const TBevelColors& c = own->BevelColors();
    auto px = [](TColor v) {
        return 0xFF000000u | ((uint32_t(v) & 0xFF) << 16) | (uint32_t(v) & 0xFF00) | ((uint32_t(v) >> 16) & 0xFF);
    };
    EXPECT_EQ(c.Base, TColor(ColorToRGB(form->GetBackColor())));
    EXPECT_EQ(ScreenPixel(100 + 30, 100 + 10), px(c.Dark)) << "top edge";
    EXPECT_EQ(ScreenPixel(100 + 10, 100 + 30), px(c.Dark)) << "left edge";
    EXPECT_EQ(ScreenPixel(100 + 30, 100 + 49), px(c.Light)) << "bottom edge";
    EXPECT_EQ(ScreenPixel(100 + 69, 100 + 30), px(c.Light)) << "right edge";
    EXPECT_EQ(ScreenPixel(100 + 69, 100 + 49), px(c.Corner));
}

TEST_F(SimpleControls, RoundedLabelBackgroundLeavesItsCornersToThePlate) {
    MakeForm(0xFF808080);
    auto* l = AddLabel(u"", TAlignment::taLeftJustify, Rect(20, 20, 80, 50));
    l->SetOptions(0);
    l->SetBounds(20, 20, 60, 30);
    l->SetColor(TColor(0x0000FF));
    l->SetStyle(TQuickLabelStyle::QL_Rounded);
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 50, 100 + 35), 0xFFFF0000u) << "inside";
    EXPECT_EQ(ScreenPixel(100 + 20, 100 + 20), 0xFF808080u) << "a rounded corner";
    l->SetStyle(TQuickLabelStyle::QL_RoundedBottom);
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 20, 100 + 20), 0xFFFF0000u) << "top corners square";
    EXPECT_EQ(ScreenPixel(100 + 20, 100 + 49), 0xFF808080u);
    EXPECT_EQ(l->GetRect_Outside(), Rect(-1, 0, 61, 30)) << "empty caption: one pixel wider on both sides";
}

TEST_F(SimpleControls, ScalingALabelSizesItToTheScaledFont) {
    MakeForm();
    auto* l = AddLabel(u"Scale me", TAlignment::taLeftJustify, Rect(10, 10, 100, 30));
    int32_t w = l->Width(), h = l->Height();
    l->ScaleBy(2, 1);
    EXPECT_EQ(l->QuickFont().Height(), 32.0f);
    EXPECT_EQ(l->Left(), 20);
    EXPECT_NEAR(l->Width(), 2 * w, 4) << "auto-sized to the doubled font, not the doubled box";
    EXPECT_NEAR(l->Height(), 2 * h, 4);
    EXPECT_EQ(l->Options() & loAutoSize, loAutoSize) << "restored after scaling";
}

} // namespace
