// Loads the font-cache companion the way the plug-in does (by path, entry
// points by name) and gives tests a padded 32-bit canvas.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/library.h"
#include "platform/thread.h"
#include "support/built_companion.h"
#include "text/font_cache_abi.h"

namespace fctest {

inline const char* kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

struct Companion {
    OsModule module = nullptr;
    TFontCacheAcquireFont acquire = nullptr;
    TFontCacheCleanUp cleanUp = nullptr;
    TFontCacheGetStats getStats = nullptr;
    TAcquireSharedThreadBank bank = nullptr;
    TAcquireSharedAnimTimer timer = nullptr;

    Companion() {
        module = OsLoadLibrary(velto::test::kBuiltFontCache);
        if (!module) return;
        acquire = reinterpret_cast<TFontCacheAcquireFont>(OsGetProcAddress(module, "FontCache_AcquireFont"));
        cleanUp = reinterpret_cast<TFontCacheCleanUp>(OsGetProcAddress(module, "FontCache_CleanUp"));
        getStats = reinterpret_cast<TFontCacheGetStats>(OsGetProcAddress(module, "FontCache_GetStats"));
        bank = reinterpret_cast<TAcquireSharedThreadBank>(OsGetProcAddress(module, "AcquireSharedThreadBank"));
        timer = reinterpret_cast<TAcquireSharedAnimTimer>(OsGetProcAddress(module, "AcquireSharedAnimTimer"));
    }
    // Workers of a released thread bank leave in their own time: the case
    // waits (boundedly) until they have, so none is still ending as the
    // next case or the process's exit begins.
    ~Companion() {
        if (module) OsFreeLibrary(module);
        for (int i = 0; i < 2000 && OsModuleThreadsRunning() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

inline TFontCacheParams Params(float height) {
    TFontCacheParams p{};
    p.Height = height;
    p.Aspect = 1;
    p.Sharpness = 1;
    p.Filter = QFF_Default;
    p.Hinting = QFH_Default;
    return p;
}

// Owns one reference to a font object.
struct Font {
    TFontObject* f = nullptr;
    Font() = default;
    explicit Font(TFontObject* o) : f(o) {}
    Font(Font&& o) noexcept : f(o.f) { o.f = nullptr; }
    Font& operator=(Font&& o) noexcept {
        std::swap(f, o.f);
        return *this;
    }
    ~Font() {
        if (f) f->Ops->Release(f);
    }
    bool valid() const { return f && f->Ops->IsValid(f) == 1; }
};

// W x H pixels inside a frame of sentinel pixels.
struct Canvas {
    static constexpr uint32_t kSentinel = 0x12345678;
    int W, H, Pad = 6;
    std::vector<uint32_t> mem;
    Canvas(int w, int h, uint32_t fill = 0) : W(w), H(h), mem(size_t((w + 12) * (h + 12)), kSentinel) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) at(x, y) = fill;
    }
    int stride() const { return (W + 2 * Pad) * 4; }
    uint32_t& at(int x, int y) { return mem[size_t((y + Pad) * (W + 2 * Pad) + x + Pad)]; }
    bool frameUntouched() const {
        for (int y = -Pad; y < H + Pad; ++y)
            for (int x = -Pad; x < W + Pad; ++x)
                if ((x < 0 || y < 0 || x >= W || y >= H) &&
                    mem[size_t((y + Pad) * (W + 2 * Pad) + x + Pad)] != kSentinel)
                    return false;
        return true;
    }
    bool premultiplied() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t p = at(x, y), a = p >> 24;
                if (((p >> 16) & 255) > a || ((p >> 8) & 255) > a || (p & 255) > a) return false;
            }
        return true;
    }
    // Sum of alpha, and the bounds of pixels whose alpha is set.
    struct Ink {
        long sum = 0;
        int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
        bool any() const { return r >= 0; }
    };
    Ink ink(uint32_t background = 0) {
        Ink k;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y) != background) {
                    k.sum += long(at(x, y) >> 24);
                    k.l = std::min(k.l, x), k.t = std::min(k.t, y);
                    k.r = std::max(k.r, x + 1), k.b = std::max(k.b, y + 1);
                }
        return k;
    }
};

inline TTextRecord DrawRecord(Canvas& c, const char16_t* text, double l, double t, double r, double b,
                              uint32_t flags = 0, uint32_t color = 0xFF000000, int opacity = 256) {
    TTextRecord rec{};
    rec.Pixels = &c.at(0, 0);
    rec.Stride = c.stride();
    rec.Width = c.W;
    rec.Height = c.H;
    rec.Left = l, rec.Top = t, rec.Right = r, rec.Bottom = b;
    rec.Text = text;
    rec.Color = color;
    rec.Opacity = opacity;
    rec.Flags = flags;
    rec.XSpacing = 0;
    rec.YSpacing = 1;
    rec.MaxXSpacing = 8;
    return rec;
}

inline TTextRecord MeasureRecord(const char16_t* text, uint32_t mode = TF_MEASURE) {
    TTextRecord rec{};
    rec.Right = rec.Bottom = double(1 << 20);
    rec.Text = text;
    rec.Flags = mode | TF_MEASURING;
    rec.YSpacing = 1;
    rec.MaxXSpacing = 8;
    return rec;
}

inline double MeasureWidth(TFontObject* f, const char16_t* text, double xs = 0, double maxXs = 8) {
    TTextRecord r = MeasureRecord(text);
    r.XSpacing = xs;
    r.MaxXSpacing = maxXs;
    if (f->Ops->TextOp(f, &r) != 1) return -1;
    return r.Right - r.Left;
}

} // namespace fctest
