// Surface storage, sharing, origin and clip, transfers, palettes, bit-count
// conversion, the scratch pool and the clipboard format.
#include "gfx/dib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/clipboard.h"
#include "framework/exceptions.h"
#include "framework/filer.h"
#include "framework/picture.h"
#include "gfx/dibmp.h"
#include "gfx/palette_manager.h"
#include "gfx/scratch_pool.h"
#include "support/dib_support.h"
#include "support/signal_fakes.h"

using velto::test::PixelAt;

namespace {

void Fill32(TDIB& dib, uint32_t value) {
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x) std::memcpy(dib.ScanLine(y) + 4 * x, &value, 4);
}

void Put32(TDIB& dib, int32_t x, int32_t y, uint32_t value) { std::memcpy(dib.ScanLine(y) + 4 * x, &value, 4); }

class DibTest : public ::testing::Test {
protected:
    void SetUp() override { velto::test::InstallSignalFakes(); }
};

TEST_F(DibTest, ZeroOrNegativeSizeLeavesAnEmptySurface) {
    TDIB dib(4, 4, 32);
    dib.SetSize(0, 10, 32);
    EXPECT_TRUE(dib.GetEmpty());
    EXPECT_EQ(dib.SharedImage(), EmptyDIBImage());
    dib.SetSize(5, 5, 24);
    dib.SetSize(5, -1, 24);
    EXPECT_TRUE(dib.GetEmpty());
}

TEST_F(DibTest, StorageHasPaddedStrideAndTopDownHeaderForEveryBitCount) {
    struct Case {
        int bits;
        int width;
        int stride;
        int header;
    };
    for (Case c : {Case{1, 33, 8, 48}, Case{4, 9, 8, 104}, Case{8, 5, 8, 1064}, Case{16, 3, 8, 52}, Case{24, 5, 16, 40},
                   Case{32, 3, 12, 40}}) {
        for (bool memory : {true, false}) {
            TDIB dib(c.width, 2, c.bits, memory);
            EXPECT_EQ(dib.Stride(), c.stride) << c.bits;
            EXPECT_EQ(dib.ImageSize(), 2 * c.stride);
            EXPECT_EQ(dib.SharedImage()->HeaderSize, c.header) << c.bits;
            EXPECT_EQ(dib.BitmapInfo()->bmiHeader.biHeight, -2);
            EXPECT_EQ(dib.IsMemoryOnly(), memory);
            EXPECT_EQ(dib.DC() != nullptr, !memory);
        }
    }
}

TEST_F(DibTest, AssignSharesAndAWriteThroughTheCanvasNeverReachesTheOtherSurface) {
    TDIB a(4, 4, 32, false);
    Fill32(a, 0xFF102030);
    TDIB b;
    b.Assign(&a);
    EXPECT_EQ(a.SharedImage(), b.SharedImage());
    EXPECT_EQ(a.SharedImage()->RefCount, 2);
    b.Canvas().FillRect(Rect(0, 0, 4, 4), 0x0000FF); // red
    EXPECT_NE(a.SharedImage(), b.SharedImage());
    EXPECT_EQ(PixelAt(a, 1, 1), 0xFF102030u);
    EXPECT_EQ(PixelAt(b, 1, 1) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(DibTest, MakeUniqueCopiesSharedStorageAndKeepsTheKindAsked) {
    TDIB a(3, 3, 24, true);
    TDIB b;
    b.Assign(&a);
    b.MakeUnique(true);
    EXPECT_NE(a.SharedImage(), b.SharedImage());
    EXPECT_TRUE(b.IsMemoryOnly());
    TDIB c;
    c.Assign(&a);
    c.MakeUnique(false);
    EXPECT_FALSE(c.IsMemoryOnly());
    // A private image stays as it is.
    const TDIBSharedImage* own = c.SharedImage();
    c.MakeUnique(false);
    EXPECT_EQ(c.SharedImage(), own);
}

TEST_F(DibTest, ClipIsResetToTheWholeBitmapAfterStorageChangesAndFollowsTheOrigin) {
    TDIB dib(10, 8, 32);
    dib.MoveOrigin(3, 2);
    EXPECT_EQ(dib.GetClipRect(), Rect(-3, -2, 7, 6));
    EXPECT_EQ(PixelAt(dib, 3, 2), *reinterpret_cast<uint32_t*>(dib.PixelData()));
    EXPECT_TRUE(dib.IntersectClip(Rect(0, 0, 2, 2)));
    EXPECT_FALSE(dib.IntersectClip(Rect(5, 5, 6, 6)));
    EXPECT_TRUE(dib.ClipIsEmpty());
    dib.SetSize(12, 8, 32);
    EXPECT_EQ(dib.GetClipRect(), Rect(-3, -2, 9, 6));
    TRect r = Rect(-10, -10, 2, 2);
    EXPECT_TRUE(dib.ClipToClipRect(r));
    EXPECT_EQ(r, Rect(-3, -2, 2, 2));
    EXPECT_FALSE(dib.RectVisible(Rect(9, 0, 20, 1)));
}

TEST_F(DibTest, CopyToWithNegativeXCopiesFromColumnFive) {
    TDIB src(10, 1, 32), dst(10, 1, 32);
    for (int x = 0; x < 10; ++x) Put32(src, x, 0, 0xFF000000u | uint32_t(x));
    Fill32(dst, 0);
    src.CopyTo(dst, -5, 0, src.BoundsRect());
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(dst, x, 0), 0xFF000000u | uint32_t(x + 5));
    EXPECT_EQ(PixelAt(dst, 5, 0), 0u);
}

TEST_F(DibTest, CopyToClipsTheSourceRectangleToTheSourceBitmap) {
    TDIB src(4, 4, 32), dst(8, 8, 32);
    Fill32(src, 0xFFAAAAAA);
    Fill32(dst, 0);
    src.CopyTo(dst, 2, 2, Rect(-2, -2, 10, 10)); // reaches outside src on all sides
    EXPECT_EQ(PixelAt(dst, 3, 3), 0u);           // (-2,-2)..(0,0) was outside: dest moves
    EXPECT_EQ(PixelAt(dst, 4, 4), 0xFFAAAAAAu);
    EXPECT_EQ(PixelAt(dst, 7, 7), 0xFFAAAAAAu);
}

TEST_F(DibTest, CopyFrom24To32SetsAlphaOnlyInsideTheCopiedRectangle) {
    TDIB src(4, 4, 24), dst(6, 6, 32);
    std::memset(src.ScanLine(0), 0x40, size_t(src.ImageSize()));
    Fill32(dst, 0x00000000);
    src.CopyTo(dst, 1, 1, Rect(0, 0, 2, 2));
    EXPECT_EQ(PixelAt(dst, 1, 1), 0xFF404040u);
    EXPECT_EQ(PixelAt(dst, 2, 2), 0xFF404040u);
    EXPECT_EQ(PixelAt(dst, 3, 3), 0u);
    EXPECT_EQ(PixelAt(dst, 0, 0), 0u);
}

TEST_F(DibTest, CopyFrom32To24DropsAlphaAndHonoursTheDestinationClip) {
    TDIB src(4, 4, 32), dst(4, 4, 24);
    Fill32(src, 0x80102030);
    std::memset(dst.ScanLine(0), 0, size_t(dst.ImageSize()));
    dst.SetClipRect(Rect(0, 0, 2, 4));
    src.CopyTo(dst, 0, 0, src.BoundsRect());
    EXPECT_EQ(PixelAt(dst, 1, 0), 0xFF102030u);
    EXPECT_EQ(PixelAt(dst, 2, 0), 0xFF000000u);
}

TEST_F(DibTest, PaletteSourcesAreDrawnThroughTheDestinationContext) {
    TDIB src(2, 1, 8);
    OsRGBQuad table[256] = {};
    table[1] = OsRGBQuad{0x30, 0x20, 0x10, 0};
    src.SetColorTable(table, 256);
    src.ScanLine(0)[0] = 1;
    src.ScanLine(0)[1] = 0;
    TDIB dst(2, 1, 32);
    Fill32(dst, 0x12345678);
    src.CopyTo(dst, 0, 0, src.BoundsRect());
    EXPECT_EQ(PixelAt(dst, 0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(PixelAt(dst, 1, 0) & 0xFFFFFF, 0u);
}

TEST_F(DibTest, BitCountConversionsFollowTheColourTableAndTheFixedTables) {
    TDIB dib(4, 1, 8);
    OsRGBQuad table[256] = {};
    table[3] = OsRGBQuad{0xFF, 0x00, 0x00, 0}; // blue
    dib.SetColorTable(table, 256);
    dib.ScanLine(0)[0] = 3;
    dib.SetBitCount(24);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFF0000FFu);
    dib.SetBitCount(32);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFF0000FFu); // alpha 255, as CopyTo does
    dib.SetBitCount(16);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFF0000FFu);
    dib.SetBitCount(8); // 3-3-2 fixed table: pure blue is entry 3
    EXPECT_EQ(dib.ScanLine(0)[0], 3);
    EXPECT_EQ(dib.ColorTable()[3].rgbBlue, 255);
    EXPECT_EQ(dib.ColorTable()[0xE0].rgbRed, 255);
    dib.SetBitCount(4); // indices repacked
    EXPECT_EQ(dib.ScanLine(0)[0] >> 4, 3);
    dib.SetBitCount(1);
    EXPECT_EQ(dib.ScanLine(0)[0] >> 7, 1);
}

TEST_F(DibTest, PaletteManagerSharesEqualTablesAndFreesAtTheLastRelease) {
    TDIB a(2, 2, 8), b(2, 2, 8);
    OsRGBQuad table[256] = {};
    table[5] = OsRGBQuad{1, 2, 3, 0};
    a.SetColorTable(table, 256);
    b.SetColorTable(table, 256);
    size_t before = PaletteManager().ItemCount();
    OsHPALETTE pa = a.GetPalette();
    OsHPALETTE pb = b.GetPalette();
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(PaletteManager().ItemCount(), before + 1);
    OsPaletteEntry e[256];
    EXPECT_EQ(OsGetPaletteEntries(pa, 0, 256, e), 256u);
    EXPECT_EQ(e[5].peRed, 3);
    a.Clear();
    b.Clear();
    EXPECT_EQ(PaletteManager().ItemCount(), before);
    EXPECT_EQ(TDIB(2, 2, 24).GetPalette(), nullptr);
}

TEST_F(DibTest, ClipboardFormatRoundTripsThroughThePlatformClipboard) {
    TDIB a(3, 2, 24);
    for (int i = 0; i < a.ImageSize(); ++i) a.ScanLine(0)[i] = uint8_t(i * 7);
    uint32_t format = 0;
    OsHGLOBAL data = nullptr;
    OsHPALETTE palette = nullptr;
    a.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, uint32_t(OS_CF_DIB));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(OsGlobalSize(data), size_t(40 + a.ImageSize()));
    Clipboard().SetAsHandle(format, data);
    TDIB b;
    b.LoadFromClipboardFormat(OS_CF_DIB, Clipboard().GetAsHandle(OS_CF_DIB), nullptr);
    ASSERT_EQ(b.Width(), 3);
    EXPECT_EQ(std::memcmp(a.ScanLine(0), b.ScanLine(0), size_t(a.ImageSize())), 0);
}

TEST_F(DibTest, ScratchSurfacesComeResetAndReusedWithoutTouchingSharedPixels) {
    TDIB* s = AcquireScratchDIB(0, -3, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetClipRect(), Rect(0, 0, 1, 1));
    EXPECT_EQ(s->BitCount(), 32);
    s->SetSize(8, 8, 32);
    Fill32(*s, 0xFF112233);
    s->MoveOrigin(2, 2);
    s->PixelMode = 2;
    TDIB keeper;
    keeper.Assign(s); // shares the pooled pixels
    ReleaseScratchDIB(s);
    EXPECT_EQ(PixelAt(keeper, 0, 0), 0xFF112233u); // memory freed only when unshared
    TDIB* again = AcquireScratchDIB(16, 4, true);
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->OriginX(), 0);
    EXPECT_EQ(again->PixelMode, 0);
    EXPECT_EQ(again->GetClipRect(), Rect(0, 0, 16, 4));
    EXPECT_GE(again->Width(), 16);
    Fill32(*again, 0);
    EXPECT_EQ(PixelAt(keeper, 7, 7), 0xFF112233u);
    TDIB* second = AcquireScratchDIB(2, 2, false);
    EXPECT_NE(second, again);
    EXPECT_FALSE(second->IsMemoryOnly());
    ReleaseScratchDIB(again);
    ReleaseScratchDIB(second);
    ReleaseScratchDIB(nullptr);
    TDIB stranger(1, 1, 32);
    try {
        ReleaseScratchDIB(&stranger);
        FAIL() << "a surface from outside the pool was accepted";
    } catch (const Exception& e) { EXPECT_EQ(e.Message(), u"Invalid DIB"); }
}

TEST_F(DibTest, OnBufferSurfacesSeeABottomUpBufferTopDown) {
    // Three 24-bit rows of two pixels without padding, stored bottom-up.
    uint8_t rows[3][6] = {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}};
    auto dib = TDIB::CreateOnBuffer(rows[2], 2, 3, -6, 24);
    EXPECT_FALSE(dib->Premultiplied());
    EXPECT_EQ(dib->ScanLine(0)[0], 3);
    EXPECT_EQ(dib->ScanLine(2)[0], 1);
    TDIB dst(2, 3, 32);
    dib->CopyTo(dst, 0, 0, dib->BoundsRect());
    EXPECT_EQ(PixelAt(dst, 0, 0), 0xFF030303u);
    EXPECT_EQ(PixelAt(dst, 1, 2), 0xFF010101u);
}

TEST_F(DibTest, DrawToDCPutsMemoryAndSectionStorageAtTheSamePlace) {
    for (bool memory : {true, false}) {
        TDIB src(4, 3, 32, memory);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) Put32(src, x, y, 0xFF000000u | uint32_t(y * 16 + x));
        TDIB dst(6, 6, 32, false);
        Fill32(dst, 0);
        src.DrawToDC(dst.DC(), 1, 2, Rect(1, 1, 3, 3));
        EXPECT_EQ(PixelAt(dst, 1, 2), 0xFF000011u) << memory;
        EXPECT_EQ(PixelAt(dst, 2, 3), 0xFF000022u) << memory;
        EXPECT_EQ(PixelAt(dst, 3, 2), 0u) << memory;
    }
}

TEST_F(DibTest, AlphaBlendToDCUsesPerPixelAlphaOnlyForNonNegativeAlpha) {
    TDIB src(1, 1, 32), dst(1, 1, 32, false);
    Put32(src, 0, 0, 0x00000000); // transparent
    Fill32(dst, 0xFF808080);
    src.AlphaBlendToDC(dst.DC(), 0, 0, 255, src.BoundsRect());
    EXPECT_EQ(PixelAt(dst, 0, 0), 0xFF808080u);
    src.AlphaBlendToDC(dst.DC(), 0, 0, -255, src.BoundsRect()); // constant alpha only
    EXPECT_EQ(PixelAt(dst, 0, 0) & 0xFFFFFF, 0u);
    Fill32(dst, 0xFF808080);
    src.AlphaBlendToDC(dst.DC(), 0, 0, 0, src.BoundsRect());
    EXPECT_EQ(PixelAt(dst, 0, 0), 0xFF808080u);
}

} // namespace

namespace {

class DibUnitTest : public ::testing::Test {
protected:
    void SetUp() override { velto::test::InstallSignalFakes(); }
};

TEST_F(DibUnitTest, ASectionThePlatformCannotMakeRaisesDibCannotBeMadeAndKeepsTheOldStorage) {
    TDIB dib(2, 2, 32, false);
    const TDIBSharedImage* before = dib.SharedImage();
    try {
        dib.SetSize(40000, 20000, 32); // 3.2 GB: refused by the platform
        FAIL() << "no error";
    } catch (const EOutOfResources& e) { EXPECT_EQ(e.Message(), u"DIB cannot be made"); }
    EXPECT_EQ(dib.SharedImage(), before);
    EXPECT_EQ(dib.Width(), 2);
}

TEST_F(DibUnitTest, ClipboardAndPictureAssignGoThroughTheDibFormat) {
    TDIB a(2, 2, 24);
    std::memset(a.ScanLine(0), 0x21, size_t(a.ImageSize()));
    Clipboard().Assign(&a);
    EXPECT_TRUE(Clipboard().HasFormat(OS_CF_DIB));
    TDIB b;
    b.Assign(&Clipboard());
    EXPECT_EQ(PixelAt(b, 1, 1), 0xFF212121u);

    InitDIBUnit();
    EXPECT_EQ(TPicture::FileFormatDescription(u"DIB"), u"Device Independent Bitmap");
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(OS_CF_DIB));
    TPicture picture;
    picture.LoadFromClipboardFormat(OS_CF_DIB, Clipboard().GetAsHandle(OS_CF_DIB), nullptr);
    TDIB c;
    c.Assign(&picture);
    EXPECT_EQ(PixelAt(c, 0, 0), 0xFF212121u);
    TPicture none;
    c.Assign(&none);
    EXPECT_TRUE(c.GetEmpty());
    UnregisterDIBGraphicClass();
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(OS_CF_DIB));
}

// A form-resource reader that hands one binary property to its reader.
struct OneProperty : TFiler {
    std::u16string name;
    std::vector<uint8_t> bytes;
    bool found = false;
    bool writes = false;
    void DefineBinaryProperty(const std::u16string& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override {
        writes = writes || (WriteData && HasData);
        if (Name != name || !ReadData) return;
        found = true;
        velto::test::ByteStream s(bytes);
        ReadData(s);
    }
};

TEST_F(DibUnitTest, FormResourcePropertyDibIsReadAndNeverWritten) {
    TDIB a(3, 1, 32);
    uint32_t px[3] = {0xFF010203, 0x80404040, 0};
    std::memcpy(a.ScanLine(0), px, 12);
    TMemoryStream file;
    a.SaveToStream(file);
    OneProperty filer;
    filer.name = u"DIB";
    filer.bytes.assign(static_cast<const uint8_t*>(file.Memory()),
                       static_cast<const uint8_t*>(file.Memory()) + file.Size());
    TDIB b;
    b.DefineProperties(filer);
    EXPECT_TRUE(filer.found);
    EXPECT_FALSE(filer.writes);
    EXPECT_EQ(PixelAt(b, 1, 0), 0x80404040u);
}

TEST_F(DibUnitTest, DrawPlacesTheBitmapUnscaledAtTheRectanglesCornerCutToItsSize) {
    TDIB src(4, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Put32(src, x, y, 0xFF000000u | uint32_t(y * 16 + x));
    TDIB dst(8, 8, 32, false);
    Fill32(dst, 0);
    dst.Canvas().Draw(0, 0, nullptr); // nothing to draw
    src.Draw(dst.Canvas(), Rect(2, 3, 4, 6));
    EXPECT_EQ(PixelAt(dst, 2, 3), 0xFF000000u); // the bitmap's top-left pixel
    EXPECT_EQ(PixelAt(dst, 3, 5), 0xFF000021u);
    EXPECT_EQ(PixelAt(dst, 4, 3), 0u);
    EXPECT_EQ(PixelAt(dst, 2, 6), 0u);
    EXPECT_EQ(OsGetStretchBltMode(dst.DC()), 1) << "the stretch mode is restored";
}

} // namespace

namespace {

class DibAccessTest : public ::testing::Test {
protected:
    void SetUp() override { velto::test::InstallSignalFakes(); }
};

TEST_F(DibAccessTest, PaletteSurfacesOfOneFormatCopyTheirIndicesAsStored) {
    for (int bits : {1, 4, 8, 16}) {
        TDIB src(9, 2, bits), dst(12, 3, bits);
        for (int i = 0; i < src.ImageSize(); ++i) src.ScanLine(0)[i] = uint8_t(0x5A + 31 * i);
        std::memset(dst.ScanLine(0), 0, size_t(dst.ImageSize()));
        src.CopyTo(dst, 2, 1, src.BoundsRect());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t* s = src.ScanLine(y);
                const uint8_t* d = dst.ScanLine(y + 1);
                auto get = [&](const uint8_t* row, int i) -> uint32_t {
                    if (bits == 16) return row[2 * i] | (row[2 * i + 1] << 8);
                    if (bits == 8) return row[i];
                    if (bits == 4) return (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15;
                    return (row[i >> 3] >> (7 - (i & 7))) & 1;
                };
                ASSERT_EQ(get(d, x + 2), get(s, x)) << bits << " " << x << "," << y;
            }
        EXPECT_EQ(dst.ScanLine(0)[0], 0) << bits;
    }
}

TEST_F(DibAccessTest, ClipRectangleIsIntersectedWithTheBitmap) {
    TDIB dib(10, 10, 32);
    dib.MoveOrigin(2, 3);
    dib.SetClipRect(Rect(-100, -100, 100, 100));
    EXPECT_EQ(dib.GetClipRect(), Rect(-2, -3, 8, 7));
    dib.SetClipRect(Rect(20, 20, 30, 30));
    EXPECT_TRUE(dib.ClipIsEmpty());
}

TEST_F(DibAccessTest, RunLengthStorageIsDecompressedBeforeItsRowsAreHandedOut) {
    TMemoryStream file;
    {
        // 2 x 1 RLE8: a run of two pixels of index 1.
        std::vector<uint8_t> b(54 + 1024, 0);
        b[0] = 'B';
        b[1] = 'M';
        uint32_t v = 40;
        std::memcpy(&b[14], &v, 4);
        b[18] = 2;
        b[22] = 1;
        b[26] = 1;
        b[28] = 8;
        b[30] = 1;
        b[34] = 4;
        b[58] = 0xFF;
        v = 54 + 1024;
        std::memcpy(&b[10], &v, 4);
        for (uint8_t x : {2, 1, 0, 1}) b.push_back(x);
        file.Write(b.data(), int64_t(b.size()));
        file.SetPosition(0);
    }
    TDIB dib;
    dib.LoadFromStream(file);
    ASSERT_TRUE(dib.IsCompressed());
    dib.SetClipRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(dib.ScanLine(0)[0], 1);
    EXPECT_EQ(dib.ScanLine(0)[1], 1);
    EXPECT_FALSE(dib.IsCompressed());
    EXPECT_EQ(dib.GetClipRect(), Rect(1, 0, 2, 1));
}

TEST_F(DibAccessTest, CanvasOfASurfaceMadeMemoryOnlyAgainStillDraws) {
    TDIB dib(2, 2, 32, false);
    TCanvas& canvas = dib.Canvas();
    dib.MakeMemoryOnly();
    EXPECT_TRUE(dib.IsMemoryOnly());
    canvas.FillRect(Rect(0, 0, 2, 2), 0x00FF00);
    EXPECT_EQ(PixelAt(dib, 1, 1) & 0xFFFFFF, 0x00FF00u);
}

} // namespace

namespace {

TEST(DibBlendTest, CallerBuffersOf24BitsBlendWithConstantAlpha) {
    uint8_t row[3] = {0, 0, 200}; // one red pixel, bottom-up buffer of one row
    auto dib = TDIB::CreateOnBuffer(row, 1, 1, -3, 24);
    TDIB dst(1, 1, 32, false);
    uint32_t black = 0xFF000000;
    std::memcpy(dst.ScanLine(0), &black, 4);
    dib->AlphaBlendToDC(dst.DC(), 0, 0, 128, dib->BoundsRect());
    // (200 × 128 + 0 × 127 + 127) / 255 = 100
    EXPECT_EQ(PixelAt(dst, 0, 0) & 0xFFFFFF, 0x640000u);
}

} // namespace

namespace {

TEST(DibBitmapTest, AssignFromAPlatformBitmapKeepsItsFormatPaletteAndPixels) {
    velto::test::InstallSignalFakes();
    TBitmap bitmap;
    OsRGBQuad table[256] = {};
    table[7] = OsRGBQuad{10, 20, 30, 0};
    bitmap.SetColorTable(table, 256);
    bitmap.SetSize(3, 2, 8);
    bitmap.Bits()[4] = 7; // (0, 1): rows are 4 bytes
    TDIB dib;
    dib.Assign(&bitmap);
    ASSERT_EQ(dib.BitCount(), 8);
    EXPECT_EQ(dib.ScanLine(1)[0], 7);
    EXPECT_EQ(dib.ColorTable()[7].rgbGreen, 20);
    EXPECT_TRUE(dib.IsMemoryOnly());

    uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
    TBitmap b16;
    b16.SetSize(1, 1, 16, masks565);
    b16.Bits()[0] = 0xE0; // pure green in 5-6-5: 0x07E0
    b16.Bits()[1] = 0x07;
    dib.Assign(&b16);
    EXPECT_EQ(dib.Format().GreenMask, 0x07E0u);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFF00FF00u);
    TBitmap plain16;
    plain16.SetSize(1, 1, 16);
    dib.Assign(&plain16);
    EXPECT_EQ(dib.Format().RedMask, 0x7C00u);
    TBitmap empty;
    dib.Assign(&empty);
    EXPECT_TRUE(dib.GetEmpty());
}

// A graphic of no known class: it paints one colour into its rectangle.
struct Swatch : TGraphic {
    void Draw(TCanvas& Canvas, const TRect& Rect) override { Canvas.FillRect(Rect, 0x605040); }
    bool GetEmpty() const override { return false; }
    int32_t GetWidth() const override { return 3; }
    int32_t GetHeight() const override { return 2; }
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
};

TEST(DibBitmapTest, OtherGraphicsAreDrawnOntoA24BitSurfaceOfTheirSize) {
    velto::test::InstallSignalFakes();
    TPicture picture;
    picture.SetGraphic(std::make_unique<Swatch>());
    TDIB dib;
    dib.Assign(&picture);
    EXPECT_EQ(dib.BitCount(), 24);
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(PixelAt(dib, 2, 1), 0xFF405060u);
}

} // namespace

namespace {

TEST(DibUnitLifetimeTest, ASurfaceThatOutlivesTheUnitKeepsAValidEmptyImage) {
    velto::test::InstallSignalFakes();
    auto survivor = std::make_unique<TDIB>();
    TDIB* pooled = AcquireScratchDIB(4, 4, true);
    ASSERT_NE(pooled, nullptr);
    FinalizeDIBUnit(); // frees the pool and its surfaces
    EXPECT_EQ(ScratchPoolCount(), 0);
    EXPECT_EQ(survivor->SharedImage(), EmptyDIBImage());
    survivor.reset(); // the sanitizer build catches a use after free here
    TDIB after(2, 2, 32);
    EXPECT_FALSE(after.GetEmpty());
}

} // namespace
