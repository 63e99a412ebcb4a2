// Bit-count conversion and assignment between graphics.
#include <algorithm>
#include <cstring>

#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/clipboard.h"
#include "framework/exceptions.h"
#include "framework/picture.h"
#include "gfx/dib.h"

namespace {

// Index of pixel x in a row of a palette format.
uint32_t GetIndex(const uint8_t* row, int32_t x, int bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void PutIndex(uint8_t* row, int32_t x, int bits, uint32_t index) {
    if (bits == 8) {
        row[x] = uint8_t(index);
    } else if (bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (index & 15)) : uint8_t((b & 0x0F) | ((index & 15) << 4));
    } else {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (index & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
    }
}

// 0x00RRGGBB of pixel x of a 16-, 24- or 32-bit row (32-bit: as stored).
uint32_t GetRGB(const uint8_t* row, int32_t x, int bits, const TPixelFormat& f) {
    if (bits == 16) return f.ToRGB(uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8));
    if (bits == 24) return uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    uint32_t p;
    std::memcpy(&p, row + 4 * x, 4);
    return p & 0xFFFFFF;
}

// Writes 0x00RRGGBB; 32-bit pixels get alpha 255.
void PutRGB(uint8_t* row, int32_t x, int bits, const TPixelFormat& f, uint32_t rgb) {
    if (bits == 16) {
        uint32_t p = f.FromRGB(rgb);
        row[2 * x] = uint8_t(p);
        row[2 * x + 1] = uint8_t(p >> 8);
    } else if (bits == 24) {
        row[3 * x] = uint8_t(rgb);
        row[3 * x + 1] = uint8_t(rgb >> 8);
        row[3 * x + 2] = uint8_t(rgb >> 16);
    } else {
        uint32_t p = 0xFF000000u | rgb;
        std::memcpy(row + 4 * x, &p, 4);
    }
}

// The fixed colour table for conversion to a palette format.
void FixedTable(int bits, OsRGBQuad* table) {
    int rw = bits == 1   ? 0
             : bits == 4 ? 1
                         : 3,
        gw = bits == 1   ? 0
             : bits == 4 ? 2
                         : 3,
        bw = bits == 1   ? 0
             : bits == 4 ? 1
                         : 2;
    int count = 1 << bits;
    for (int i = 0; i < count; ++i) {
        if (bits == 1) {
            uint8_t v = i ? 255 : 0;
            table[i] = OsRGBQuad{v, v, v, 0};
            continue;
        }
        auto field = [&](int shift, int width) {
            return uint8_t(((i >> shift) & ((1 << width) - 1)) * 255 / ((1 << width) - 1));
        };
        table[i] = OsRGBQuad{field(0, bw), field(bw, gw), field(bw + gw, rw), 0};
    }
}

} // namespace

void TDIB::ConvertBitCount(int32_t Value) {
    if (Value != 1 && Value != 4 && Value != 8 && Value != 16 && Value != 24 && Value != 32)
        throw EInvalidGraphic(u"DIB is invalid");
    TDIB old(*this, true); // a private, decompressed copy of the pixels
    int oldBits = old.bitCount_;
    bool memory = IsMemoryOnly();
    TPixelFormat fmt = Value == 16 ? TPixelFormat::FromWidths(5, 5, 5) : TPixelFormat();
    if (Value <= 8 && oldBits > 8) {
        OsRGBQuad table[256] = {};
        FixedTable(Value, table);
        NewStorage(old.width_, old.height_, Value, false, table, fmt);
        // The device context maps every colour to the nearest table entry.
        old.DrawToDC(image_->DC, 0, 0, old.BoundsRect());
        if (memory) MakeMemoryOnly();
        Changed();
        return;
    }
    NewStorage(old.width_, old.height_, Value, memory, old.ColorTable(), fmt);
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* s = old.ScanLine(y);
        uint8_t* d = ScanLine(y);
        std::memset(d, 0, size_t(stride_));
        for (int32_t x = 0; x < width_; ++x) {
            if (oldBits <= 8 && Value <= 8) {
                PutIndex(d, x, Value, GetIndex(s, x, oldBits));
            } else if (oldBits <= 8) {
                const OsRGBQuad& q = old.ColorTable()[GetIndex(s, x, oldBits)];
                PutRGB(d, x, Value, format_, (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
            } else {
                PutRGB(d, x, Value, format_, GetRGB(s, x, oldBits, old.format_));
            }
        }
    }
    Changed();
}

void TDIB::Assign(const TPersistent* Source) {
    if (!Source) {
        Clear();
        return;
    }
    if (auto* dib = dynamic_cast<const TDIB*>(Source)) {
        if (dib == this) return;
        if (dib->external_) {
            TDIB copy(*dib, true);
            ++copy.image_->RefCount;
            SetImage(copy.image_);
        } else {
            ++dib->image_->RefCount;
            SetImage(dib->image_);
        }
        pixelsPerInch_ = dib->pixelsPerInch_;
        Changed();
        return;
    }
    if (auto* picture = dynamic_cast<const TPicture*>(Source)) {
        if (picture->Graphic())
            Assign(picture->Graphic());
        else
            Clear();
        return;
    }
    if (auto* clipboard = dynamic_cast<const TClipboard*>(Source)) {
        auto* board = const_cast<TClipboard*>(clipboard);
        OsHGLOBAL block = board->HasFormat(OS_CF_DIB) ? board->GetAsHandle(OS_CF_DIB) : nullptr;
        if (!block) throw EInvalidGraphic(u"Unsupported clipboard format");
        board->Open();
        try {
            LoadFromClipboardFormat(OS_CF_DIB, block, nullptr);
        } catch (...) {
            board->Close();
            throw;
        }
        board->Close();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
        auto* b = const_cast<TBitmap*>(bitmap);
        if (b->GetEmpty()) {
            Clear();
            return;
        }
        // Palette, format and size from the bitmap, then its picture drawn on.
        TPixelFormat fmt;
        if (b->BitCount() == 16 &&
            !(b->HasBitFields() && TPixelFormat::FromMasks(b->Masks()[0], b->Masks()[1], b->Masks()[2], fmt)))
            fmt = TPixelFormat::FromWidths(5, 5, 5);
        bool memory = image_->MemoryOnly;
        NewStorage(b->GetWidth(), b->GetHeight(), b->BitCount(), false, b->ColorTable(), fmt);
        std::memset(image_->PixelData, 0, size_t(image_->Size));
        Canvas().Draw(0, 0, b);
        if (memory) MakeMemoryOnly();
        Changed();
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
        auto* g = const_cast<TGraphic*>(graphic);
        if (g->GetEmpty()) {
            Clear();
            return;
        }
        // Any other graphic: a 24-bit surface of its size with it drawn on.
        auto image = std::make_unique<TDIBSharedImage>();
        image->NewImage(g->GetWidth(), g->GetHeight(), false, false, nullptr, TPixelFormat(), 24);
        image->RefCount = 1;
        bool memory = image_->MemoryOnly;
        SetImage(image.release());
        std::memset(image_->PixelData, 0, size_t(image_->Size));
        Canvas().Draw(0, 0, g);
        if (memory) MakeMemoryOnly();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TDIB::AssignTo(TPersistent* Dest) const {
    if (auto* dib = dynamic_cast<TDIB*>(Dest)) {
        dib->Assign(this);
        return;
    }
    if (auto* clipboard = dynamic_cast<TClipboard*>(Dest)) {
        uint32_t format = 0;
        OsHGLOBAL data = nullptr;
        OsHPALETTE palette = nullptr;
        const_cast<TDIB*>(this)->SaveToClipboardFormat(format, data, palette);
        clipboard->SetAsHandle(format, data);
        return;
    }
    TGraphic::AssignTo(Dest);
}
