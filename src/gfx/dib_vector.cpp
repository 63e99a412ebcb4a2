#include "gfx/dib_vector.h"

#include "gfx/vector_bridge.h"

namespace {

// The link the surface calls on its changes; it keeps the bridge's view of
// the surface (pixels, bit count, clip, origin) current.
class TDIBVectorLink final : public TDIBRendererLink {
public:
    explicit TDIBVectorLink(TDIB& dib) : dib_(dib) { Read(dib.ScanLine(0)); }

    TVectorRenderer* Create() { return bridge_.Renderer(target_); }
    TVectorBridge& Bridge() { return bridge_; }
    const TVectorTarget& Target() const { return target_; }

    void Attach(uint8_t* pixels, int32_t, int32_t, int32_t) override {
        Read(pixels); // the surface has already reset its clip for the new storage
        bridge_.StorageChanged(target_);
    }
    void SetClipBox(const TRect& box) override {
        target_.ClipLeft = box.Left - target_.OriginX;
        target_.ClipTop = box.Top - target_.OriginY;
        target_.ClipRight = box.Right - target_.OriginX;
        target_.ClipBottom = box.Bottom - target_.OriginY;
        bridge_.ClipChanged(target_);
    }
    void SetOrigin(int32_t x, int32_t y) override {
        // The clip box stays on its pixels while the origin moves.
        const TRect box{target_.ClipLeft + target_.OriginX, target_.ClipTop + target_.OriginY,
                        target_.ClipRight + target_.OriginX, target_.ClipBottom + target_.OriginY};
        target_.OriginX = x;
        target_.OriginY = y;
        target_.ClipLeft = box.Left - x;
        target_.ClipTop = box.Top - y;
        target_.ClipRight = box.Right - x;
        target_.ClipBottom = box.Bottom - y;
        bridge_.OriginChanged(target_);
    }

private:
    void Read(uint8_t* pixels) {
        target_.Pixels = pixels;
        target_.Width = dib_.Width();
        target_.Height = dib_.Height();
        target_.Stride = dib_.Stride();
        target_.BitCount = dib_.BitCount();
        target_.OriginX = dib_.OriginX();
        target_.OriginY = dib_.OriginY();
        const TRect& clip = dib_.GetClipRect();
        target_.ClipLeft = clip.Left;
        target_.ClipTop = clip.Top;
        target_.ClipRight = clip.Right;
        target_.ClipBottom = clip.Bottom;
    }

    TDIB& dib_;
    TVectorBridge bridge_;
    TVectorTarget target_{};
};

TDIBVectorLink* LinkOf(TDIB& dib) {
    if (auto* link = dynamic_cast<TDIBVectorLink*>(dib.RendererLink())) return link;
    auto link = std::make_unique<TDIBVectorLink>(dib);
    if (!link->Create()) return nullptr; // no factory: the surface stays without a renderer
    TDIBVectorLink* raw = link.get();
    dib.SetRendererLink(std::move(link));
    return raw;
}

} // namespace

TVectorRenderer* Renderer(TDIB& dib) {
    TDIBVectorLink* link = LinkOf(dib);
    return link ? link->Bridge().Existing() : nullptr;
}

void SetGradient(TDIB& dib, int index, uint32_t from, uint32_t to, int flags, float shape) {
    if (TDIBVectorLink* link = LinkOf(dib)) link->Bridge().SetGradient(link->Target(), index, from, to, flags, shape);
}

void SetGradient2(TDIB& dib, int index, uint32_t from, uint32_t middle, uint32_t to, int split, int flags, float shape1,
                  float shape2) {
    if (TDIBVectorLink* link = LinkOf(dib))
        link->Bridge().SetGradient2(link->Target(), index, from, middle, to, split, flags, shape1, shape2);
}

void SetBrightnessGradient(TDIB& dib, int index, uint32_t colour, int flags, float shape, int high, int low) {
    if (TDIBVectorLink* link = LinkOf(dib))
        link->Bridge().SetBrightnessGradient(link->Target(), index, colour, flags, shape, high, low);
}

void SetBrightnessGradientFrom(TDIB& dib, int index, uint32_t colour, int start, float shape, int high, int low) {
    if (TDIBVectorLink* link = LinkOf(dib))
        link->Bridge().SetBrightnessGradientFrom(link->Target(), index, colour, start, shape, high, low);
}
