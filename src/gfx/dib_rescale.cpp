// Resolution changes: resampling through the signal library's square-pixel
// resize, cell by cell for image lists so that cells never bleed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/signal_table.h"
#include "framework/exceptions.h"
#include "gfx/dib.h"
#include "gfx/dibmp.h"

namespace {

// Keeps interpolation inside the source rectangle.
constexpr int kSubpixelEdge = IPPI_SUBPIXEL_EDGE;
constexpr int kBorder = 3;

using ResizeFn = decltype(TSignalTable::ippiResizeSqrPixel_8u_C4R);

int32_t RoundSize(double v) { return std::max(1, int32_t(std::nearbyint(v))); }

[[noreturn]] void Missing(const char16_t* name) {
    throw EInvalidGraphicOperation(std::u16string(u"IPP function not found: ") + name);
}

// Resamples srcRect of src (whole rows of channels bytes per pixel) into
// dstRect of dst. Edge 1 or 2 frames the source rectangle by a 3-pixel
// constant (0) or replicated border first.
void Resample(const TDIB& src, const TRect& srcRect, TDIB& dst, const TRect& dstRect, int channels, int interpolation,
              int edge, double fx, double fy) {
    ResizeFn resize = channels == 4   ? Signal.ippiResizeSqrPixel_8u_C4R
                      : channels == 3 ? Signal.ippiResizeSqrPixel_8u_C3R
                                      : Signal.ippiResizeSqrPixel_8u_C1R;
    auto getBufSize = Signal.ippiResizeSqrPixelGetBufSize;
    if (!resize) Missing(u"ippiResizeSqrPixel_8u");
    if (!getBufSize) Missing(u"ippiResizeSqrPixelGetBufSize");
    IppiSize dstSize{dstRect.Width(), dstRect.Height()};
    int bufferSize = 0;
    if (getBufSize(dstSize, channels, interpolation, &bufferSize) < 0 || bufferSize < 0)
        throw EInvalidGraphicOperation(u"Resampling failed");
    std::vector<uint8_t> buffer(size_t(bufferSize) + 64);

    const uint8_t* base = src.ScanLine(srcRect.Top) + intptr_t(srcRect.Left) * channels;
    int step = src.Stride();
    IppiSize size{srcRect.Width(), srcRect.Height()};
    IppiRect roi{0, 0, size.width, size.height};
    double shiftX = 0, shiftY = 0;
    std::vector<uint8_t> framed;
    if (edge == 1 || edge == 2) {
        IppiSize framedSize{size.width + 2 * kBorder, size.height + 2 * kBorder};
        int framedStep = ((framedSize.width * channels + 3) / 4) * 4;
        framed.assign(size_t(framedStep) * size_t(framedSize.height), 0);
        IppStatus status = ippStsNoErr;
        if (edge == 1) {
            static const Ipp8u zero[4] = {0, 0, 0, 0};
            if (channels == 4 && Signal.ippiCopyConstBorder_8u_C4R)
                status = Signal.ippiCopyConstBorder_8u_C4R(base, step, size, framed.data(), framedStep, framedSize,
                                                           kBorder, kBorder, zero);
            else if (channels == 3 && Signal.ippiCopyConstBorder_8u_C3R)
                status = Signal.ippiCopyConstBorder_8u_C3R(base, step, size, framed.data(), framedStep, framedSize,
                                                           kBorder, kBorder, zero);
            else
                Missing(u"ippiCopyConstBorder_8u");
        } else {
            if (channels == 4 && Signal.ippiCopyReplicateBorder_8u_C4R)
                status = Signal.ippiCopyReplicateBorder_8u_C4R(base, step, size, framed.data(), framedStep, framedSize,
                                                               kBorder, kBorder);
            else if (channels == 3 && Signal.ippiCopyReplicateBorder_8u_C3R)
                status = Signal.ippiCopyReplicateBorder_8u_C3R(base, step, size, framed.data(), framedStep, framedSize,
                                                               kBorder, kBorder);
            else
                Missing(u"ippiCopyReplicateBorder_8u");
        }
        if (status < 0) throw EInvalidGraphicOperation(u"Resampling failed");
        base = framed.data();
        step = framedStep;
        size = framedSize;
        roi = IppiRect{0, 0, size.width, size.height};
        shiftX = -kBorder * fx;
        shiftY = -kBorder * fy;
    }
    uint8_t* out = dst.ScanLine(dstRect.Top) + intptr_t(dstRect.Left) * channels;
    IppiRect dstRoi{0, 0, dstSize.width, dstSize.height};
    IppStatus status =
        resize(base, size, step, roi, out, dst.Stride(), dstRoi, fx, fy, shiftX, shiftY, interpolation, buffer.data());
    if (status < 0) throw EInvalidGraphicOperation(u"Resampling failed");
}

} // namespace

void TDIB::SetPixelsPerInch(int32_t Value, uint32_t Flags) {
    if (Value == pixelsPerInch_) return;
    int32_t old = std::max(pixelsPerInch_, 96);
    pixelsPerInch_ = std::max(Value, 96);
    // Both ends are limited to 96, so a value below 96 never shrinks.
    double factor = double(pixelsPerInch_) / old;
    Rescale(Flags, factor, factor);
}

void TDIB::Rescale(uint32_t Flags, double ScaleY, double ScaleX) {
    if (GetEmpty() || width_ <= 0 || height_ <= 0) return;
    bool nearest = (Flags & 1) != 0;
    // Resampling runs on 8-, 24- and 32-bit data; nearest neighbour keeps
    // 8-bit palettes, everything else works on 24 bits or more.
    if (nearest ? (bitCount_ < 8 || bitCount_ == 16) : bitCount_ < 24) SetBitCount(24);
    if (IsCompressed()) MakeUnique(true);
    // Super-sampling only shrinks: a factor above 1 on the other axis
    // takes Lanczos instead.
    int interpolation = nearest ? IPPI_INTER_NN
                        : (std::min(ScaleX, ScaleY) < 1 && std::max(ScaleX, ScaleY) <= 1 && !(Flags & 2))
                            ? IPPI_INTER_SUPER
                            : IPPI_INTER_LANCZOS;
    int edge = int((Flags >> 16) & 3);
    int channels = bitCount_ / 8;

    auto* list = dynamic_cast<TDIBmp*>(this);
    int32_t cells = list ? list->CellCount() : 1;
    int32_t oldCellWidth = list ? list->CellWidth() : width_;
    int32_t newW, newH = RoundSize(ScaleY * height_), newCellWidth = 0;
    if (list && cells >= 1) {
        newCellWidth = RoundSize(ScaleX * oldCellWidth);
        newW = newCellWidth * cells;
    } else {
        newW = RoundSize(ScaleX * width_);
    }
    double fx = ScaleX, fy = ScaleY;
    if (!(Flags & 4)) {
        fx = list && cells >= 1 ? double(newCellWidth) / oldCellWidth : double(newW) / width_;
        fy = double(newH) / height_;
    }

    // Old cells, cut at the bitmap (the last one may reach past it).
    std::vector<TRect> oldCells;
    bool byCell = list && cells >= 2 && !nearest;
    for (int32_t i = 0; byCell && i < cells; ++i) {
        TRect cell{};
        IntersectRect(cell, list->CellRect(i), BoundsRect());
        oldCells.push_back(cell);
    }

    TDIB old;
    old.Assign(this); // shares the pixels; this surface gets new storage
    old.OnChange = nullptr;
    bool memory = image_->MemoryOnly;
    NewStorage(newW, newH, bitCount_, memory, image_->ColorTable, format_);
    std::memset(ScanLine(0), 0, size_t(image_->Size));
    if (list && list->ILCount() < 0) list->SetILCount(-newCellWidth);

    if (byCell) {
        for (int32_t i = 0; i < cells; ++i) {
            if (oldCells[size_t(i)].IsEmpty()) continue;
            TRect to{i * newCellWidth, 0, (i + 1) * newCellWidth, newH};
            Resample(old, oldCells[size_t(i)], *this, to, channels, interpolation | kSubpixelEdge, edge, fx, fy);
        }
    } else {
        Resample(old, old.BoundsRect(), *this, BoundsRect(), channels, interpolation, edge, fx, fy);
    }
    Changed();
}
