// BMP, PNG and TGA files: hostile headers, the conformance suites, writing.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/exceptions.h"
#include "framework/picture.h"
#include "gfx/dib.h"
#include "gfx/dibmp.h"
#include "gfx/rle.h"
#include "platform/utf.h"
#include "support/dib_support.h"
#include "support/signal_fakes.h"
#include "support/temp_dir.h"

using velto::test::ByteStream;
using velto::test::PixelAt;
using velto::test::ReadFileBytes;
using velto::test::TestData;

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A BMP file with a 40-byte header; pixelOffset 0 puts the pixels right
// after the palette.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t colors,
                             const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels,
                             uint32_t pixelOffset = 0) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, uint16_t(bits));
    Put32(b, 30, compression);
    Put32(b, 34, uint32_t(pixels.size()));
    Put32(b, 46, colors);
    b.insert(b.end(), extra.begin(), extra.end());
    if (pixelOffset) b.resize(pixelOffset, 0xEE);
    Put32(b, 10, uint32_t(b.size()));
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

std::u16string LoadError(const std::vector<uint8_t>& bytes, TDIB& dib) {
    ByteStream s(bytes);
    try {
        dib.LoadFromStream(s);
    } catch (const Exception& e) { return e.Message(); }
    return u"";
}

class DibFileTest : public ::testing::Test {
protected:
    void SetUp() override { velto::test::InstallSignalFakes(); }
};

// Tests over the conformance images.
class DibSuiteTest : public DibFileTest {
protected:
    void SetUp() override {
        if (!velto::test::HaveTestData()) GTEST_SKIP() << "no conformance images in " << VELTO_TESTDATA_DIR;
        DibFileTest::SetUp();
    }
};

TEST_F(DibFileTest, EmptyStreamChangesNothingAndAShortOneIsInvalid) {
    TDIB dib(2, 2, 24);
    const TDIBSharedImage* before = dib.SharedImage();
    EXPECT_EQ(LoadError({}, dib), u"");
    EXPECT_EQ(dib.SharedImage(), before);
    EXPECT_EQ(LoadError({'B', 'M', 0, 0, 0}, dib), u"DIB is invalid");
    std::vector<uint8_t> notBmp = MakeBmp(1, 1, 24, 0, 0, {}, {1, 2, 3, 0});
    notBmp[0] = 'X';
    EXPECT_EQ(LoadError(notBmp, dib), u"DIB is invalid");
    EXPECT_EQ(dib.SharedImage(), before);
}

TEST_F(DibFileTest, HostileHeadersAreRefusedBeforeAnythingIsAllocated) {
    std::vector<uint8_t> px(16, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> bigHeader = MakeBmp(2, 2, 24, 0, 0, {}, px);
    Put32(bigHeader, 14, 56);
    std::vector<uint8_t> planes = MakeBmp(2, 2, 24, 0, 0, {}, px);
    Put16(planes, 26, 2);
    std::vector<Case> cases = {
        {"100000 x 100000 pixels", MakeBmp(100000, 100000, 32, 0, 0, {}, px)},
        {"2147483647 x 2147483647 at 32 bits (the size check's product overflows 64 bits)",
         MakeBmp(INT32_MAX, INT32_MAX, 32, 0, 0, {}, px)},
        {"zero width", MakeBmp(0, 2, 24, 0, 0, {}, px)},
        {"negative width", MakeBmp(-2, 2, 24, 0, 0, {}, px)},
        {"zero height", MakeBmp(2, 0, 24, 0, 0, {}, px)},
        {"bit count 7", MakeBmp(2, 2, 7, 0, 0, {}, px)},
        {"RLE8 on 4 bits", MakeBmp(2, 2, 4, 1, 0, std::vector<uint8_t>(64), px)},
        {"RLE4 on 8 bits", MakeBmp(2, 2, 8, 2, 0, std::vector<uint8_t>(1024), px)},
        {"bit fields on 24 bits", MakeBmp(2, 2, 24, 3, 0, std::vector<uint8_t>(12), px)},
        {"compression 4", MakeBmp(2, 2, 24, 4, 0, {}, px)},
        {"56-byte header", bigHeader},
        {"two planes", planes},
        {"pixels missing", MakeBmp(8, 8, 24, 0, 0, {}, px)},
        {"palette missing", MakeBmp(2, 2, 8, 0, 200, {}, {})},
        {"empty 16-bit mask", MakeBmp(2, 2, 16, 3, 0, {0, 0x7C, 0, 0, 0xE0, 3, 0, 0, 0, 0, 0, 0}, px)},
        {"16-bit masks overlap", MakeBmp(2, 2, 16, 3, 0, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0x1F, 0, 0, 0}, px)},
        {"RLE top-down", MakeBmp(2, -2, 8, 1, 0, std::vector<uint8_t>(1024), {0, 1})},
        {"RLE of 30000 x 30000 in two bytes", MakeBmp(30000, 30000, 8, 1, 0, std::vector<uint8_t>(1024), {0, 1})},
    };
    for (const Case& c : cases) {
        TDIB dib(3, 3, 32);
        const TDIBSharedImage* before = dib.SharedImage();
        EXPECT_EQ(LoadError(c.file, dib), u"DIB is invalid") << c.what;
        EXPECT_EQ(dib.SharedImage(), before) << c.what << ": a failed load changed the surface";
    }
}

TEST_F(DibFileTest, PixelOffsetIsHonouredSoAShortPaletteDoesNotShiftTheImage) {
    // Two palette entries declared, the pixels 40 bytes further on.
    std::vector<uint8_t> palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    std::vector<uint8_t> file = MakeBmp(1, 1, 8, 0, 2, palette, {1, 0, 0, 0}, 54 + 8 + 40);
    TDIB dib;
    ByteStream s(file);
    dib.LoadFromStream(s);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFFFFFFFFu);
}

TEST_F(DibFileTest, BitFieldMasksAreHonouredAtTheirRealPositions) {
    // 16-bit 5-6-5 and a 32-bit file whose red and blue fields are swapped.
    std::vector<uint8_t> m565 = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    TDIB a;
    ByteStream s1(MakeBmp(1, 1, 16, 3, 0, m565, {0x00, 0xF8, 0, 0})); // pure red
    a.LoadFromStream(s1);
    EXPECT_EQ(PixelAt(a, 0, 0), 0xFFFF0000u);
    std::vector<uint8_t> swapped = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0};
    TDIB b;
    ByteStream s2(MakeBmp(1, 1, 32, 3, 0, swapped, {0x11, 0x22, 0x33, 0}));
    b.LoadFromStream(s2);
    EXPECT_EQ(PixelAt(b, 0, 0), 0xFF112233u);
}

TEST_F(DibFileTest, RleStaysCompressedUntilAChangeAndRunsAreClippedToTheImage) {
    // 4 x 2, RLE8: a run of 9 (leaves the row), end of line, delta far away,
    // literal of 3, end of bitmap.
    std::vector<uint8_t> rle = {9, 5, 0, 0, 0, 2, 200, 200, 0, 3, 7, 8, 9, 0, 0, 1};
    std::vector<uint8_t> palette(1024, 0);
    for (int i = 0; i < 256; ++i) palette[size_t(4 * i)] = uint8_t(i);
    TDIB dib;
    ByteStream s(MakeBmp(4, 2, 8, 1, 0, palette, rle));
    dib.LoadFromStream(s);
    EXPECT_TRUE(dib.IsCompressed());
    EXPECT_EQ(dib.ImageSize(), int64_t(rle.size()));
    TDIB shared;
    shared.Assign(&dib);
    dib.MakeUnique(true);
    EXPECT_FALSE(dib.IsCompressed());
    EXPECT_TRUE(shared.IsCompressed());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dib.ScanLine(1)[x], 5) << x; // bottom row
    // Writing a compressed image writes pixels with a header that says so.
    TMemoryStream out;
    shared.SaveToStream(out);
    const auto* header = static_cast<const uint8_t*>(out.Memory()) + 14;
    uint32_t compression;
    std::memcpy(&compression, header + 16, 4);
    EXPECT_EQ(compression, 0u);
    EXPECT_EQ(out.Size(), 14 + 40 + 1024 + 2 * 4);
    out.SetPosition(0);
    TDIB back;
    back.LoadFromStream(out);
    EXPECT_EQ(std::memcmp(back.ScanLine(0), dib.ScanLine(0), size_t(dib.ImageSize())), 0);
}

TEST_F(DibFileTest, EveryBitCountRoundTripsThroughABmpFile) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        TDIB a(7, 3, bits);
        for (int i = 0; i < a.ImageSize(); ++i) a.ScanLine(0)[i] = uint8_t(i * 13 + bits);
        if (bits <= 8) {
            OsRGBQuad table[256];
            for (int i = 0; i < 256; ++i) table[i] = OsRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
            a.SetColorTable(table, 256);
        }
        TMemoryStream out;
        a.SaveToStream(out);
        EXPECT_EQ(out.Size(), 14 + a.SharedImage()->HeaderSize + a.ImageSize());
        out.SetPosition(0);
        TDIB b;
        b.LoadFromStream(out);
        ASSERT_EQ(b.BitCount(), bits);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(a, x, y), PixelAt(b, x, y)) << bits;
    }
}

// --- BMP suite -----------------------------------------------------------

// The reference PNG as 0xAARRGGBB, straight alpha, stored values (no
// gamma correction), through libpng's own transformations.
bool LoadReference(const std::string& path, std::vector<uint32_t>& pixels, int& w, int& h) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    struct Source {
        const uint8_t* p;
        size_t left;
    } source{bytes.data(), bytes.size()};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (n > s->left) png_error(p, "short");
        std::memcpy(out, s->p, n);
        s->p += n;
        s->left -= n;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * w));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct SuiteFile {
    const char* name;
    bool loads;
    const char* ref;
};

TEST_F(DibSuiteTest, BmpSuiteGoodAndQuestionableFilesMatchTheirReferences) {
    const SuiteFile files[] = {
        {"g/pal1.bmp", true, "pal1"},
        {"g/pal1bg.bmp", true, "pal1bg"},
        {"g/pal1wb.bmp", true, "pal1"},
        {"g/pal4.bmp", true, "pal4"},
        {"g/pal4gs.bmp", true, "pal4gs"},
        {"g/pal4rle.bmp", true, "pal4"},
        {"g/pal8-0.bmp", true, "pal8"},
        {"g/pal8.bmp", true, "pal8"},
        {"g/pal8gs.bmp", true, "pal8gs"},
        {"g/pal8nonsquare.bmp", true, "pal8nonsquare-e"},
        {"g/pal8os2.bmp", true, "pal8"},
        {"g/pal8rle.bmp", true, "pal8"},
        {"g/pal8topdown.bmp", true, "pal8"},
        {"g/pal8v4.bmp", false, nullptr},
        {"g/pal8v5.bmp", false, nullptr},
        {"g/pal8w124.bmp", true, "pal8w124"},
        {"g/pal8w125.bmp", true, "pal8w125"},
        {"g/pal8w126.bmp", true, "pal8w126"},
        {"g/rgb16-565.bmp", true, "rgb16-565"},
        {"g/rgb16-565pal.bmp", true, "rgb16-565"},
        {"g/rgb16.bmp", true, "rgb16"},
        {"g/rgb16bfdef.bmp", true, "rgb16"},
        {"g/rgb24.bmp", true, "rgb24"},
        {"g/rgb24pal.bmp", true, "rgb24"},
        {"g/rgb32.bmp", true, "rgb24"},
        {"g/rgb32bf.bmp", true, "rgb24"},
        {"g/rgb32bfdef.bmp", true, "rgb24"},
        {"q/pal4rlecut.bmp", true, "pal4rlecut"},
        {"q/pal4rletrns.bmp", true, "pal4rletrns"},
        {"q/pal8os2-hs.bmp", true, "pal8"},
        {"q/pal8os2-sz.bmp", true, "pal8"},
        {"q/pal8os2sp.bmp", true, "pal8"},
        {"q/pal8rlecut.bmp", true, "pal8rlecut"},
        {"q/pal8rletrns.bmp", true, "pal8rletrns"},
        {"q/rgb16-231.bmp", true, "rgb16-231"},
        {"q/rgb16-3103.bmp", true, "rgb16-3103"},
        {"q/rgb32-111110.bmp", true, "rgb24"},
        {"q/rgb32-7187.bmp", true, "rgb32-7187"},
        {"q/rgb32-xbgr.bmp", false, nullptr},
        {"q/rgb32h52.bmp", false, nullptr},
        {"q/rgba16-1924.bmp", false, nullptr},
        {"q/rgba16-4444.bmp", false, nullptr},
        {"q/rgba16-5551.bmp", false, nullptr},
        {"q/rgba32-1.bmp", false, nullptr},
        {"q/rgba32-1010102.bmp", false, nullptr},
        {"q/rgba32-2.bmp", false, nullptr},
        {"q/rgba32-61754.bmp", false, nullptr},
        {"q/rgba32-81284.bmp", false, nullptr},
        {"q/rgba32h56.bmp", false, nullptr},
    };
    for (const SuiteFile& f : files) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes = ReadFileBytes(TestData(std::string("bmp/") + f.name));
        ASSERT_FALSE(bytes.empty());
        TDIB dib;
        std::u16string error = LoadError(bytes, dib);
        if (!f.loads) {
            EXPECT_EQ(error, u"DIB is invalid");
            continue;
        }
        ASSERT_EQ(error, u"");
        std::vector<uint32_t> ref;
        int w = 0, h = 0;
        ASSERT_TRUE(LoadReference(TestData(std::string("bmp/ref/") + f.ref + ".png"), ref, w, h));
        ASSERT_EQ(dib.Width(), w);
        ASSERT_EQ(dib.Height(), h);
        dib.MakeUnique(true);
        // Fields narrower or wider than 8 bits may round differently.
        int tolerance = std::strstr(f.name, "rgb16-") || std::strstr(f.name, "rgb32-") ? 8 : 0;
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t want = ref[size_t(y) * w + x];
                if ((want >> 24) != 255) continue; // undefined pixels of RLE files
                if (velto::test::ChannelDistance(PixelAt(dib, x, y), want) > tolerance && bad++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " got " << PixelAt(dib, x, y) << " want "
                                  << want;
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(DibSuiteTest, BmpSuiteBadFilesAreRefusedOrDecodedHarmlessly) {
    for (const auto& entry : std::filesystem::directory_iterator(TestData("bmp/b"))) {
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
        TDIB dib;
        std::u16string error = LoadError(bytes, dib);
        if (!error.empty()) {
            EXPECT_TRUE(error == u"DIB is invalid" || error == u"Out of memory" || error == u"Stream read error")
                << std::string(error.begin(), error.end());
            EXPECT_TRUE(dib.GetEmpty());
            continue;
        }
        // Decoded: every pixel can be read and the file written back.
        dib.MakeUnique(true);
        uint64_t sum = 0;
        for (int y = 0; y < dib.Height(); ++y)
            for (int x = 0; x < dib.Width(); ++x) sum += PixelAt(dib, x, y);
        TMemoryStream out;
        dib.SaveToStream(out);
        EXPECT_GT(out.Size(), 54) << sum;
    }
}

// --- PNG -----------------------------------------------------------------

TEST_F(DibSuiteTest, PngWithAlphaLoadsAsPremultiplied32BitPixels) {
    TDIB dib;
    dib.LoadFromFile(os::ToUtf16(TestData("png/basn6a08.png")));
    ASSERT_EQ(dib.BitCount(), 32);
    std::vector<uint32_t> ref;
    int w, h;
    ASSERT_TRUE(LoadReference(TestData("png/basn6a08.png"), ref, w, h));
    ASSERT_EQ(dib.Width(), w);
    int transparentSeen = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t s = ref[size_t(y) * w + x], a = s >> 24;
            uint32_t want = a << 24;
            for (int c = 0; c < 24; c += 8) want |= uint32_t(std::nearbyint(((s >> c) & 255) * a / 255.0)) << c;
            ASSERT_EQ(PixelAt(dib, x, y), want) << x << "," << y;
            transparentSeen += a < 255;
        }
    EXPECT_GT(transparentSeen, 0);
    EXPECT_TRUE(dib.IsMemoryOnly());
}

TEST_F(DibSuiteTest, PngSuiteBasicAndTransparencyFilesLoadAndCorruptOnesAreRefused) {
    for (const auto& entry : std::filesystem::directory_iterator(TestData("png"))) {
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TDIB dib;
        bool corrupt = name[0] == 'x';
        try {
            dib.LoadFromFile(os::ToUtf16(entry.path().string()));
            EXPECT_FALSE(corrupt) << "a corrupt file loaded";
        } catch (const EInvalidGraphic&) {
            EXPECT_TRUE(corrupt);
            EXPECT_TRUE(dib.GetEmpty());
            continue;
        }
        std::vector<uint32_t> ref;
        int w, h;
        ASSERT_TRUE(LoadReference(entry.path().string(), ref, w, h));
        ASSERT_EQ(dib.Width(), w);
        ASSERT_EQ(dib.Height(), h);
        EXPECT_EQ(dib.BitCount(), name.rfind("basn6a08", 0) == 0 ? 32 : 24);
        EXPECT_EQ(dib.PixelsPerInch(), 96);
        // Opaque pixels look as the file says (16-bit files by their top byte).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t want = ref[size_t(y) * w + x];
                if ((want >> 24) != 255) continue;
                ASSERT_LE(velto::test::ChannelDistance(PixelAt(dib, x, y), want), 1) << x << "," << y;
            }
    }
}

TEST_F(DibSuiteTest, PngTransparencyIsComposedOverTheFileBackground) {
    TDIB dib;
    dib.LoadFromFile(os::ToUtf16(TestData("png/tbrn2c08.png"))); // red background
    std::vector<uint32_t> ref;
    int w, h;
    ASSERT_TRUE(LoadReference(TestData("png/tbrn2c08.png"), ref, w, h));
    int transparent = 0;
    for (int i = 0; i < w * h; ++i) {
        if ((ref[size_t(i)] >> 24) != 0) continue;
        ++transparent;
        EXPECT_EQ(PixelAt(dib, i % w, i / w) & 0xFFFFFF, 0xFF0000u);
    }
    EXPECT_GT(transparent, 0);
}

TEST_F(DibFileTest, PngWritingStoresRgbWithoutAlphaAndThePixelsPerMetre) {
    TDIB dib(3, 2, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint32_t v = 0x80000000u | uint32_t(x * 0x10 + y * 0x1000);
            std::memcpy(dib.ScanLine(y) + 4 * x, &v, 4);
        }
    TMemoryStream out;
    dib.SaveToPNG(out, 1);
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(out.Memory()),
                               static_cast<const uint8_t*>(out.Memory()) + out.Size());
    EXPECT_EQ(bytes[25], 2); // colour type 2: RGB
    auto phys = std::search(bytes.begin(), bytes.end(), std::begin("pHYs"), std::end("pHYs") - 1);
    ASSERT_NE(phys, bytes.end());
    uint32_t ppm = (uint32_t(phys[4]) << 24) | (uint32_t(phys[5]) << 16) | (uint32_t(phys[6]) << 8) | phys[7];
    EXPECT_EQ(ppm, 3780u); // Round(96 × 39.37007874015748)
    out.SetPosition(0);
    TDIB back;
    back.LoadFromPNG(out);
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(PixelAt(back, 2, 1), 0xFF001020u);
    TDIB palette(2, 2, 8);
    EXPECT_THROW(palette.SaveToPNG(out), EInvalidGraphicOperation);
}

TEST_F(DibFileTest, PngResolutionIsReadFromThePhysicalPixelChunk) {
    TDIB dib(2, 2, 24);
    std::memset(dib.ScanLine(0), 0x55, size_t(dib.ImageSize()));
    TMemoryStream out;
    dib.SaveToPNG(out);
    // Patch the pixels per metre to 7559 (192 per inch) and fix the CRC.
    auto* p = static_cast<uint8_t*>(const_cast<void*>(out.Memory()));
    std::vector<uint8_t> bytes(p, p + out.Size());
    auto phys = std::search(bytes.begin(), bytes.end(), std::begin("pHYs"), std::end("pHYs") - 1);
    ASSERT_NE(phys, bytes.end());
    for (int k = 0; k < 2; ++k) {
        phys[4 + 4 * k] = 0;
        phys[5 + 4 * k] = 0;
        phys[6 + 4 * k] = 0x1D;
        phys[7 + 4 * k] = 0x87;
    }
    uint32_t crc = uint32_t(crc32(0, &*phys, 4 + 9));
    for (int k = 0; k < 4; ++k) phys[13 + k] = uint8_t(crc >> (24 - 8 * k));
    ByteStream in(bytes);
    TDIB back;
    back.LoadFromPNG(in);
    EXPECT_EQ(back.PixelsPerInch(), 192);
}

TEST_F(DibFileTest, PngClaimingHugeDimensionsFailsWithoutAllocating) {
    TDIB dib(2, 2, 24);
    TMemoryStream out;
    dib.SaveToPNG(out);
    auto* p = static_cast<const uint8_t*>(out.Memory());
    std::vector<uint8_t> bytes(p, p + out.Size());
    // IHDR width and height := 100000.
    for (int k = 0; k < 2; ++k) {
        bytes[16 + 4 * k] = 0;
        bytes[17 + 4 * k] = 0x01;
        bytes[18 + 4 * k] = 0x86;
        bytes[19 + 4 * k] = 0xA0;
    }
    uint32_t crc = uint32_t(crc32(0, bytes.data() + 12, 17));
    for (int k = 0; k < 4; ++k) bytes[29 + k] = uint8_t(crc >> (24 - 8 * k));
    ByteStream in(bytes);
    const TDIBSharedImage* before = dib.SharedImage();
    EXPECT_THROW(dib.LoadFromPNG(in), EInvalidGraphic);
    EXPECT_EQ(dib.SharedImage(), before);
}

// --- TGA -----------------------------------------------------------------

// A TGA file of w x h pixels given top row first as 0xAARRGGBB, written
// from the corner the descriptor names, with an image ID and, when asked,
// the version 2 extension area and footer behind the pixels.
struct TgaFile {
    int type = 2, depth = 24;
    bool topOrigin = false, rightOrigin = false, footer = false;
    std::string id;
};

std::vector<uint8_t> MakeTga(const TgaFile& f, int w, int h, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> b(18, 0);
    b[0] = uint8_t(f.id.size());
    b[2] = uint8_t(f.type);
    Put16(b, 12, uint16_t(w));
    Put16(b, 14, uint16_t(h));
    b[16] = uint8_t(f.depth);
    b[17] = uint8_t((f.topOrigin ? 0x20 : 0) | (f.rightOrigin ? 0x10 : 0) |
                    (f.depth == 32   ? 8
                     : f.depth == 16 ? 1
                                     : 0));
    b.insert(b.end(), f.id.begin(), f.id.end());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int y = f.topOrigin ? r : h - 1 - r, x = f.rightOrigin ? w - 1 - c : c;
            uint32_t p = pixels[size_t(y) * w + x];
            uint8_t a = uint8_t(p >> 24), red = uint8_t(p >> 16), g = uint8_t(p >> 8), blue = uint8_t(p);
            if (f.depth == 15 || f.depth == 16) {
                // 5-5-5, the attribute bit set wherever the pixel is opaque.
                uint16_t v = uint16_t(((red >> 3) << 10) | ((g >> 3) << 5) | (blue >> 3) | (a == 255 ? 0x8000 : 0));
                b.push_back(uint8_t(v));
                b.push_back(uint8_t(v >> 8));
            } else if (f.depth == 8) {
                b.push_back(g);
            } else {
                b.insert(b.end(), {blue, g, red});
                if (f.depth == 32) b.push_back(a);
            }
        }
    if (f.footer) {
        // A 495-byte extension area (its size first, the rest zero), then
        // the footer that points at it.
        uint32_t extension = uint32_t(b.size());
        std::vector<uint8_t> area(495, 0);
        Put16(area, 0, 495);
        b.insert(b.end(), area.begin(), area.end());
        std::vector<uint8_t> tail(8, 0);
        Put32(tail, 0, extension);
        const char signature[] = "TRUEVISION-XFILE.";
        tail.insert(tail.end(), signature, signature + sizeof signature); // with its NUL
        b.insert(b.end(), tail.begin(), tail.end());
    }
    return b;
}

// 5 x 3 pixels, every one different, corners and middle easy to tell apart.
std::vector<uint32_t> TgaPicture(bool alpha) {
    std::vector<uint32_t> p;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            p.push_back((alpha ? uint32_t(0x40 + 0x30 * x) << 24 : 0xFF000000u) | uint32_t(0x28 * x) << 16 |
                        uint32_t(0x50 * y) << 8 | uint32_t(0xF8 - 0x08 * (x + 5 * y)));
    return p;
}

TEST_F(DibFileTest, TgaTrueColourLoadsRightSideUpFromEveryOriginWithIdAndFooterSkipped) {
    struct Case {
        const char* what;
        TgaFile file;
        int bits;
    };
    const std::string id26 = "Velto test fixture, 26 b.", id255(255, '\xAA');
    const Case cases[] = {
        {"24-bit, bottom left", {2, 24, false, false, false, ""}, 24},
        {"24-bit, top left", {2, 24, true, false, false, ""}, 24},
        {"24-bit, bottom right", {2, 24, false, true, false, ""}, 24},
        {"24-bit, top right", {2, 24, true, true, false, ""}, 24},
        {"24-bit, 26-byte ID and footer", {2, 24, false, false, true, id26 + "!"}, 24},
        {"24-bit, 255-byte ID, top left, footer", {2, 24, true, false, true, id255}, 24},
        {"32-bit with alpha, bottom left, footer", {2, 32, false, false, true, id26 + "!"}, 32},
        {"32-bit with alpha, top right", {2, 32, true, true, false, ""}, 32},
        {"16-bit with an attribute bit, footer", {2, 16, false, false, true, id26 + "!"}, 16},
        {"15-bit, top left", {2, 15, true, false, false, ""}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> picture = TgaPicture(c.file.depth == 32);
        ByteStream s(MakeTga(c.file, 5, 3, picture));
        TDIB dib;
        dib.LoadFromTGA(s);
        ASSERT_EQ(dib.Width(), 5);
        ASSERT_EQ(dib.Height(), 3);
        ASSERT_EQ(dib.BitCount(), c.bits);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                uint32_t want = picture[size_t(y) * 5 + x], got = PixelAt(dib, x, y);
                if (c.bits == 32) {
                    // Stored premultiplied.
                    uint32_t a = want >> 24, pre = a << 24;
                    for (int k = 0; k < 24; k += 8)
                        pre |= uint32_t(std::nearbyint(((want >> k) & 255) * a / 255.0)) << k;
                    EXPECT_LE(velto::test::ChannelDistance(got, pre), 1) << x << "," << y << std::hex << " " << got;
                    EXPECT_EQ(got >> 24, a) << x << "," << y;
                } else {
                    // 5-bit fields come back within a step; the attribute bit is no colour.
                    int tolerance = c.bits == 16 ? 8 : 0;
                    EXPECT_EQ(got >> 24, 255u) << x << "," << y;
                    EXPECT_LE(velto::test::ChannelDistance(got, want), tolerance)
                        << x << "," << y << std::hex << " got " << got << " want " << want;
                }
            }
    }
}

TEST_F(DibFileTest, TgaOfOtherImageTypesOrDepthsIsRefused) {
    struct Case {
        const char* what;
        TgaFile file;
    };
    const Case cases[] = {
        {"type 1, colour-mapped", {1, 8, false, false, true, ""}},
        {"type 3, greyscale", {3, 8, false, false, true, ""}},
        {"type 9, RLE colour-mapped", {9, 8, false, false, true, ""}},
        {"type 10, RLE true colour 16", {10, 16, false, false, true, ""}},
        {"type 10, RLE true colour 24", {10, 24, false, false, true, ""}},
        {"type 10, RLE true colour 32", {10, 32, false, false, true, ""}},
        {"type 11, RLE greyscale", {11, 8, false, false, true, ""}},
        {"type 2 of 8 bits", {2, 8, false, false, false, ""}},
    };
    for (const Case& c : cases) {
        TDIB dib(2, 2, 32);
        const TDIBSharedImage* before = dib.SharedImage();
        ByteStream s(MakeTga(c.file, 5, 3, TgaPicture(false)));
        try {
            dib.LoadFromTGA(s);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const EInvalidGraphic& e) { EXPECT_EQ(e.Message(), u"DIB is invalid") << c.what; }
        EXPECT_EQ(dib.SharedImage(), before) << c.what;
    }
    // Truncated pixel data: an input/output error, surface unchanged.
    std::vector<uint8_t> header(18, 0);
    header[2] = 2;
    header[12] = 200;
    header[14] = 200;
    header[16] = 24;
    ByteStream s(header);
    TDIB dib;
    EXPECT_THROW(dib.LoadFromTGA(s), EInOutError);
    EXPECT_TRUE(dib.GetEmpty());
}

TEST_F(DibFileTest, TgaFilesLoadByTheirExtension) {
    velto::test::TempDir dir;
    std::string path = velto::test::Native(dir.Path() + "/velto_picture.tga");
    std::vector<uint8_t> bytes = MakeTga({2, 24, true, false, true, "id"}, 5, 3, TgaPicture(false));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    TDIB dib;
    dib.LoadFromFile(os::ToUtf16(path));
    EXPECT_EQ(PixelAt(dib, 4, 2), TgaPicture(false)[14]);
}

TEST_F(DibFileTest, TgaColourMapOfATrueColourFileIsSkipped) {
    // 1 x 1, 24 bits, a 2-byte ID and an unused 3-entry 24-bit colour map.
    std::vector<uint8_t> file = {2, 1, 2, 0, 0, 3, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
    for (int i = 0; i < 2 + 9; ++i) file.push_back(0xEE);
    for (uint8_t b : {0x30, 0x20, 0x10}) file.push_back(b);
    ByteStream s(file);
    TDIB dib;
    dib.LoadFromTGA(s);
    EXPECT_EQ(PixelAt(dib, 0, 0), 0xFF102030u);
}

TEST_F(DibSuiteTest, RgbaPngSavedToPngFileComesBackAsRgbWithoutAlpha) {
    TDIB dib;
    dib.LoadFromFile(os::ToUtf16(TestData("png/basn6a08.png")));
    velto::test::TempDir dir; // own folder: the reference run and other checkouts run at once
    std::string path = velto::test::Native(dir.Path() + "/velto_surface.png");
    dib.SaveToFile(os::ToUtf16(path));
    TDIB back;
    back.LoadFromFile(os::ToUtf16(path));
    ASSERT_EQ(back.BitCount(), 24);
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3) EXPECT_EQ(PixelAt(back, x, y), PixelAt(dib, x, y) | 0xFF000000u);
}

TEST_F(DibFileTest, PictureLoadsDibFilesAsImageListsAndRefusesUnknownExtensions) {
    TDIB a(2, 2, 24);
    std::memset(a.ScanLine(0), 0x33, size_t(a.ImageSize()));
    velto::test::TempDir dir; // own folder: the reference run and other checkouts run at once
    std::string path = velto::test::Native(dir.Path() + "/velto_picture.dib");
    a.SaveToFile(os::ToUtf16(path));
    InitDIBUnit();
    TPicture picture;
    picture.LoadFromFile(os::ToUtf16(path));
    ASSERT_NE(dynamic_cast<TDIBmp*>(picture.Graphic()), nullptr);
    EXPECT_EQ(PixelAt(*static_cast<TDIB*>(picture.Graphic()), 1, 1), 0xFF333333u);
    try {
        TDIB b;
        b.LoadFromFile(u"/nowhere/picture.xyz");
        ADD_FAILURE() << "an unknown extension loaded";
    } catch (const EInvalidGraphic& e) { EXPECT_EQ(e.Message(), u"Unknown picture file extension (.XYZ)"); }
    UnregisterDIBGraphicClass();
}

TEST_F(DibFileTest, DibFilesAreReadAsBmp) {
    TDIB a(3, 3, 24);
    std::memset(a.ScanLine(0), 0x42, size_t(a.ImageSize()));
    velto::test::TempDir dir; // own folder: the reference run and other checkouts run at once
    std::string path = velto::test::Native(dir.Path() + "/velto_surface.dib");
    a.SaveToFile(os::ToUtf16(path));
    TDIB b;
    b.LoadFromFile(os::ToUtf16(path));
    EXPECT_EQ(PixelAt(b, 2, 2), 0xFF424242u);
}

// Millions of deltas and literals that run right: the column must stay at
// the row's edge (a signed overflow otherwise, which the sanitizer build
// stops on), and nothing lands in the image.
TEST(RleDecode, EndlessRightwardDeltasAndLiteralsNeitherOverflowNorWrite) {
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        // 8.5 million deltas of 255 columns: past 2^31.
        const size_t deltas = 8500000;
        std::vector<uint8_t> source(deltas * 4);
        for (size_t i = 0; i < source.size(); i += 4) {
            source[i + 1] = 2;
            source[i + 2] = 255;
        }
        const uint8_t literal[256] = {0, 254}; // 254 pixels of index 0 (kept 0 to see no write)
        for (int i = 0; i < 16; ++i) source.insert(source.end(), literal, literal + 256);
        source.insert(source.end(), {3, 9, 0, 1}); // a run of index 9, then the end
        std::vector<uint8_t> image(4, 0);
        DecompressRLE(source.data(), source.size(), bits, image.data(), 4, 4, 1);
        EXPECT_EQ(std::vector<uint8_t>(4, 0), image);
    }
}

} // namespace
