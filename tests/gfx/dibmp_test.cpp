// Image-list cells, resolution changes and bitmap lists. The resampling
// itself is the signal library's; here a recording nearest-neighbour
// stand-in with the published parameter list checks what is asked of it.
#include "gfx/dibmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dsp/signal_table.h"
#include "gfx/dibmp_list.h"
#include "platform/library.h"
#include "support/built_companion.h"
#include "support/dib_support.h"
#include "support/signal_fakes.h"

using velto::test::PixelAt;

namespace {

struct ResizeCall {
    IppiSize srcSize;
    IppiRect srcRoi, dstRoi;
    double fx, fy, sx, sy;
    int interpolation, channels;
};
std::vector<ResizeCall>& Calls() {
    static std::vector<ResizeCall> calls;
    return calls;
}

template <int Channels>
IppStatus VELTO_CALL FakeResize(const Ipp8u* src, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* dst,
                                int dstStep, IppiRect dstRoi, double fx, double fy, double sx, double sy,
                                int interpolation, Ipp8u* buffer) {
    if (!src || !dst || !buffer) return ippStsNullPtrErr;
    Calls().push_back({srcSize, srcRoi, dstRoi, fx, fy, sx, sy, interpolation, Channels});
    for (int y = dstRoi.y; y < dstRoi.y + dstRoi.height; ++y)
        for (int x = dstRoi.x; x < dstRoi.x + dstRoi.width; ++x) {
            int px = std::clamp(int((x - sx) / fx), srcRoi.x, srcRoi.x + srcRoi.width - 1);
            int py = std::clamp(int((y - sy) / fy), srcRoi.y, srcRoi.y + srcRoi.height - 1);
            std::memcpy(dst + y * dstStep + x * Channels, src + py * srcStep + px * Channels, Channels);
        }
    return ippStsNoErr;
}

IppStatus VELTO_CALL FakeBufSize(IppiSize, int, int, int* size) {
    *size = 16;
    return ippStsNoErr;
}

IppStatus VELTO_CALL FakeReplicate4(const Ipp8u* src, int srcStep, IppiSize srcRoi, Ipp8u* dst, int dstStep,
                                    IppiSize dstRoi, int top, int left) {
    for (int y = 0; y < dstRoi.height; ++y)
        for (int x = 0; x < dstRoi.width; ++x) {
            int px = std::clamp(x - left, 0, srcRoi.width - 1), py = std::clamp(y - top, 0, srcRoi.height - 1);
            std::memcpy(dst + y * dstStep + 4 * x, src + py * srcStep + 4 * px, 4);
        }
    return ippStsNoErr;
}

class DibmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        velto::test::InstallSignalFakes();
        Signal.ippiResizeSqrPixel_8u_C1R = FakeResize<1>;
        Signal.ippiResizeSqrPixel_8u_C3R = FakeResize<3>;
        Signal.ippiResizeSqrPixel_8u_C4R = FakeResize<4>;
        Signal.ippiResizeSqrPixelGetBufSize = FakeBufSize;
        Signal.ippiCopyReplicateBorder_8u_C4R = FakeReplicate4;
        Calls().clear();
    }
    void TearDown() override {
        Signal.ippiResizeSqrPixel_8u_C1R = nullptr;
        Signal.ippiResizeSqrPixel_8u_C3R = nullptr;
        Signal.ippiResizeSqrPixel_8u_C4R = nullptr;
        Signal.ippiResizeSqrPixelGetBufSize = nullptr;
        Signal.ippiCopyReplicateBorder_8u_C4R = nullptr;
    }
};

TEST_F(DibmpTest, HundredPixelStripOfThreeCellsHasCellsAt0_34_67) {
    TDIBmp strip(100, 10, 32);
    strip.SetILCount(3);
    EXPECT_EQ(strip.CellRect(0), Rect(0, 0, 34, 10));
    EXPECT_EQ(strip.CellRect(1), Rect(34, 0, 68, 10));
    EXPECT_EQ(strip.CellRect(2), Rect(67, 0, 101, 10));
    EXPECT_EQ(strip.CellWidth(), 34);
    EXPECT_EQ(strip.CellCount(), 3);
    // The last cell is cut at the bitmap when it is copied.
    TDIB dst(40, 10, 32);
    std::memset(dst.ScanLine(0), 0, size_t(dst.ImageSize()));
    std::memset(strip.ScanLine(0), 0xFF, size_t(strip.ImageSize()));
    strip.CopyTo(dst, 0, 0, strip.CellRect(2));
    EXPECT_EQ(PixelAt(dst, 32, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(dst, 33, 0), 0u);
}

TEST_F(DibmpTest, ExactQuotientsNegativeCountsAndOffsetsFollowTheCellRule) {
    TDIBmp strip(64, 16, 32);
    strip.SetILCount(4);
    EXPECT_EQ(strip.CellRect(3), Rect(48, 0, 64, 16));
    EXPECT_EQ(strip.CellRect(-5), Rect(5, 0, 21, 16)); // a negative index is a pixel offset
    strip.SetILCount(-10);
    EXPECT_EQ(strip.CellCount(), 6);
    EXPECT_EQ(strip.CellRect(2), Rect(20, 0, 30, 16));
    strip.SetILCount(0);
    EXPECT_EQ(strip.CellCount(), 0); // no division by zero
    EXPECT_EQ(strip.CellWidth(), 0);
}

TEST_F(DibmpTest, AlphaBlendModeComposesOverA32BitDestination) {
    TDIBmp glyph(1, 1, 32);
    uint32_t half = 0x80400000; // premultiplied red at alpha 128
    std::memcpy(glyph.ScanLine(0), &half, 4);
    TDIB dst(1, 1, 32);
    uint32_t blue = 0xFF0000FF;
    std::memcpy(dst.ScanLine(0), &blue, 4);
    glyph.DrawTo(dst, 0, 0, glyph.BoundsRect());
    EXPECT_EQ(PixelAt(dst, 0, 0), half) << "dmNormal copies";
    std::memcpy(dst.ScanLine(0), &blue, 4);
    glyph.DrawMode = dmAlphaBlend;
    glyph.DrawTo(dst, 0, 0, glyph.BoundsRect());
    // d + floor((d + 1)(255 - sa)/256) per channel: blue 255 -> 127.
    EXPECT_EQ(PixelAt(dst, 0, 0), 0xFF40007Fu);
}

TEST_F(DibmpTest, AssignCopiesCellCountAndDrawModeBeforeThePixels) {
    TDIBmp a(30, 5, 32);
    a.SetILCount(3);
    a.DrawMode = dmAlphaBlend;
    TDIBmp b;
    int32_t cellWidthSeen = -1;
    b.OnChange = [&](TObject*) { cellWidthSeen = b.CellWidth(); };
    b.Assign(&a);
    EXPECT_EQ(b.ILCount(), 3);
    EXPECT_EQ(b.DrawMode, dmAlphaBlend);
    EXPECT_EQ(cellWidthSeen, 10);
}

TEST_F(DibmpTest, PixelsPerInchBelow96NeverShrinksTheBitmap) {
    TDIB dib(10, 10, 32);
    dib.SetPixelsPerInch(72, 0);
    EXPECT_EQ(dib.PixelsPerInch(), 96);
    dib.SetPixelsPerInch(72, 0);
    dib.SetPixelsPerInch(50, 0);
    EXPECT_EQ(dib.Width(), 10);
    EXPECT_EQ(dib.Height(), 10);
    ASSERT_FALSE(Calls().empty());
    EXPECT_DOUBLE_EQ(Calls().back().fx, 1.0);
}

TEST_F(DibmpTest, RescaleOfAStripResamplesCellByCellWithSubPixelEdges) {
    TDIBmp strip(30, 10, 32);
    strip.SetILCount(3);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y) {
            uint32_t v = 0xFF000000u | uint32_t(x / 10) * 0x40;
            std::memcpy(strip.ScanLine(y) + 4 * x, &v, 4);
        }
    strip.SetPixelsPerInch(144, 0);
    EXPECT_EQ(strip.Width(), 45);
    EXPECT_EQ(strip.Height(), 15);
    ASSERT_EQ(Calls().size(), 3u);
    for (const ResizeCall& c : Calls()) {
        EXPECT_EQ(c.srcRoi.width, 10);
        EXPECT_EQ(c.dstRoi.width, 15);
        EXPECT_NE(c.interpolation & (1 << 30), 0) << "sub-pixel edge mode";
        EXPECT_EQ(c.interpolation & 0xFF, IPPI_INTER_LANCZOS);
    }
    // No cell bleeds into its neighbour.
    EXPECT_EQ(PixelAt(strip, 14, 7), 0xFF000000u);
    EXPECT_EQ(PixelAt(strip, 15, 7), 0xFF000040u);
    EXPECT_EQ(PixelAt(strip, 30, 7), 0xFF000080u);
}

TEST_F(DibmpTest, RescaleChoosesTheMethodFromFlagsAndFactors) {
    struct Case {
        uint32_t flags;
        double scale;
        int method;
        int bits;
    };
    for (Case c : {Case{0, 0.5, IPPI_INTER_SUPER, 32}, Case{2, 0.5, IPPI_INTER_LANCZOS, 32},
                   Case{0, 2.0, IPPI_INTER_LANCZOS, 32}, Case{1, 0.5, IPPI_INTER_NN, 32},
                   Case{1, 2.0, IPPI_INTER_NN, 8}, Case{0, 2.0, IPPI_INTER_LANCZOS, 24}}) {
        Calls().clear();
        TDIB dib(8, 8, c.bits == 24 ? 8 : c.bits);
        dib.Rescale(c.flags, c.scale, c.scale);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].interpolation, c.method) << c.flags << " " << c.scale;
        EXPECT_EQ(dib.BitCount(), c.bits) << "palettes are resampled as 24 bits unless nearest";
        EXPECT_EQ(dib.Width(), int(8 * c.scale));
    }
}

TEST_F(DibmpTest, ShrinkingOneAxisWhileGrowingTheOtherIsNotSuperSampled) {
    TDIB dib(8, 8, 32);
    dib.Rescale(0, 2.0, 0.5); // super-sampling cannot enlarge
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].interpolation, IPPI_INTER_LANCZOS);
    EXPECT_EQ(dib.Width(), 4);
    EXPECT_EQ(dib.Height(), 16);
}

TEST_F(DibmpTest, ReplicatedEdgeFramesTheSourceAndShiftsByThreePixels) {
    TDIB dib(4, 4, 32);
    dib.Rescale(2 << 16, 2.0, 2.0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].srcSize.width, 10);
    EXPECT_DOUBLE_EQ(Calls()[0].sx, -6.0);
    EXPECT_EQ(dib.Width(), 8);
}

TEST_F(DibmpTest, NegativeCellCountFollowsTheNewCellWidth) {
    TDIBmp strip(40, 10, 32);
    strip.SetILCount(-10);
    strip.Rescale(1, 1.5, 1.5);
    EXPECT_EQ(strip.ILCount(), -15);
    EXPECT_EQ(strip.Width(), 60);
}

TEST_F(DibmpTest, BitmapListTracksTheCellSizeOfItsStrip) {
    TDIBmpList list(nullptr);
    TDIBmp strip(64, 16, 32);
    strip.SetILCount(4);
    list.SetGlyph(&strip);
    EXPECT_EQ(list.DefaultWidth, 16);
    EXPECT_EQ(list.DefaultHeight, 16);
    EXPECT_NE(&list.Glyph(), &strip);
    TDIBmp empty;
    list.SetGlyph(&empty);
    EXPECT_EQ(list.DefaultWidth, 16);
    EXPECT_EQ(list.DefaultHeight, 16);
    list.SetGlyph(&strip);
    list.SetPixelsPerInch(192, 1);
    EXPECT_EQ(list.DefaultWidth, 32);
    EXPECT_EQ(list.DefaultHeight, 32);
    EXPECT_EQ(list.Glyph().PixelsPerInch(), 192);
}

TEST_F(DibmpTest, OwnedBitmapListIsFreedWithItsOwner) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* list = new TDIBmpList(owner.get());
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), list);
    owner.reset(); // frees the list; the sanitizer build reports a leak otherwise
}

} // namespace

namespace {

// The signal companion from the build, bound for the entries resampling uses.
class RealResizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        velto::test::InstallSignalFakes();
        module_ = OsLoadLibrary(velto::test::kBuiltSignalLibrary);
        ASSERT_NE(module_, nullptr);
        Bind(Signal.ippiResizeSqrPixel_8u_C1R, "ippiResizeSqrPixel_8u_C1R");
        Bind(Signal.ippiResizeSqrPixel_8u_C3R, "ippiResizeSqrPixel_8u_C3R");
        Bind(Signal.ippiResizeSqrPixel_8u_C4R, "ippiResizeSqrPixel_8u_C4R");
        Bind(Signal.ippiResizeSqrPixelGetBufSize, "ippiResizeSqrPixelGetBufSize");
        Bind(Signal.ippiCopyConstBorder_8u_C4R, "ippiCopyConstBorder_8u_C4R");
        Bind(Signal.ippiCopyReplicateBorder_8u_C4R, "ippiCopyReplicateBorder_8u_C4R");
    }
    void TearDown() override {
        Signal.ippiResizeSqrPixel_8u_C1R = nullptr;
        Signal.ippiResizeSqrPixel_8u_C3R = nullptr;
        Signal.ippiResizeSqrPixel_8u_C4R = nullptr;
        Signal.ippiResizeSqrPixelGetBufSize = nullptr;
        Signal.ippiCopyConstBorder_8u_C4R = nullptr;
        Signal.ippiCopyReplicateBorder_8u_C4R = nullptr;
        if (module_) OsFreeLibrary(module_);
    }
    template <class F> void Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(OsGetProcAddress(module_, name));
        ASSERT_NE(slot, nullptr) << name;
    }
    OsModule module_ = nullptr;
};

void FillRect32(TDIB& dib, TRect r, uint32_t v) {
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) std::memcpy(dib.ScanLine(y) + 4 * x, &v, 4);
}

TEST_F(RealResizeTest, CellsOfAStripNeverBleedIntoEachOtherWhenEnlarged) {
    TDIBmp strip(32, 8, 32);
    strip.SetILCount(2);
    FillRect32(strip, Rect(0, 0, 16, 8), 0xFFFF0000);
    FillRect32(strip, Rect(16, 0, 32, 8), 0xFF0000FF);
    strip.SetPixelsPerInch(192, 0);
    ASSERT_EQ(strip.Width(), 64);
    ASSERT_EQ(strip.Height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_LE(velto::test::ChannelDistance(PixelAt(strip, x, y), x < 32 ? 0xFFFF0000u : 0xFF0000FFu), 1)
                << x << "," << y;
    // Resampled as one image, the same strip mixes the colours at the seam.
    TDIBmp whole(32, 8, 32);
    FillRect32(whole, Rect(0, 0, 16, 8), 0xFFFF0000);
    FillRect32(whole, Rect(16, 0, 32, 8), 0xFF0000FF);
    whole.SetPixelsPerInch(192, 0);
    EXPECT_GT(velto::test::ChannelDistance(PixelAt(whole, 31, 4), 0xFFFF0000u), 1);
}

TEST_F(RealResizeTest, ShrinkingSuperSamplesAndNearestNeighbourKeepsPalettes) {
    TDIB flat(20, 10, 32);
    FillRect32(flat, flat.BoundsRect(), 0xFF336699);
    flat.Rescale(0, 0.5, 0.5);
    ASSERT_EQ(flat.Width(), 10);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelAt(flat, x, 2), 0xFF336699u);

    TDIB indexed(3, 2, 8);
    OsRGBQuad table[256] = {};
    for (int i = 0; i < 6; ++i) table[i] = OsRGBQuad{uint8_t(40 * i), 0, 0, 0};
    indexed.SetColorTable(table, 256);
    for (int i = 0; i < 6; ++i) indexed.ScanLine(i / 3)[i % 3] = uint8_t(i);
    indexed.SetPixelsPerInch(192, 1);
    ASSERT_EQ(indexed.BitCount(), 8);
    ASSERT_EQ(indexed.Width(), 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(indexed.ScanLine(y)[x], (y / 2) * 3 + x / 2) << x << "," << y;
}

TEST_F(RealResizeTest, EdgeRulesFrameTheSourceWithConstantOrReplicatedPixels) {
    TDIB a(8, 8, 32), b(8, 8, 32);
    FillRect32(a, a.BoundsRect(), 0xFFFFFFFF);
    FillRect32(b, b.BoundsRect(), 0xFFFFFFFF);
    a.Rescale(1 << 16, 2.0, 2.0); // black frame darkens the edge
    b.Rescale(2 << 16, 2.0, 2.0); // replicated frame keeps it white
    EXPECT_LT(PixelAt(a, 0, 8) & 0xFF, 0xF0u);
    EXPECT_EQ(PixelAt(b, 0, 8), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(a, 8, 8), 0xFFFFFFFFu);
}

} // namespace
