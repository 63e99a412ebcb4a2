#include "gfx/vector_bridge.h"

#include <atomic>

#include "dsp/signal_table.h"
#include "gfx/gradient_table.h"
#include "platform/library.h"

namespace vs = vector_slots;

namespace {

std::atomic<int32_t> gTruePPI{96};
OsModule gFactoryModule = nullptr;
TAggCreateInstance gFactory = nullptr;

TAggCreateInstance Factory() {
    OsModule m = SignalLibHandle();
    if (!m) return nullptr; // no lookup while the library is not loaded
    if (m != gFactoryModule) {
        gFactoryModule = m;
        gFactory = reinterpret_cast<TAggCreateInstance>(OsGetProcAddress(m, "AggCreateInstance"));
    }
    return gFactory;
}

} // namespace

void SetVectorTruePPI(int32_t truePPI) { gTruePPI.store(truePPI, std::memory_order_relaxed); }
int32_t VectorTruePPI() { return gTruePPI.load(std::memory_order_relaxed); }

double VectorResolutionFactor(int32_t truePPI) {
    // Integer comparison of 2/3 x TruePPI > 96, without float doubt at 144.
    if (truePPI * 2 <= 96 * 3) return 0.0;
    return 288.0 / truePPI;
}

void ResetVectorFactory() {
    gFactoryModule = nullptr;
    gFactory = nullptr;
}

void TVectorBridge::Attach(const TVectorTarget& t) {
    const bool usable = t.BitCount == 32 && t.Pixels && t.Width > 0 && t.Height > 0;
    vs::Get<vs::Attach>(renderer_, VS_Attach)(renderer_, usable ? t.Pixels : nullptr, usable ? t.Width : 0,
                                              usable ? t.Height : 0, usable ? t.Stride : 0);
}

TVectorRenderer* TVectorBridge::Renderer(const TVectorTarget& t) {
    if (renderer_) return renderer_;
    TAggCreateInstance create = Factory();
    if (!create) return nullptr;
    renderer_ = create();
    if (!renderer_) return nullptr;
    if (double f = VectorResolutionFactor(VectorTruePPI()); f != 0.0)
        vs::Get<vs::SetDouble>(renderer_, VS_SetResolution)(renderer_, f);
    Attach(t);
    ClipChanged(t);
    OriginChanged(t);
    return renderer_;
}

void TVectorBridge::StorageChanged(const TVectorTarget& t) {
    if (!renderer_) return;
    Attach(t);
    // The surface's clip was reset with its storage; a clip box left from
    // the old storage would cut drawing short on the new one.
    ClipChanged(t);
}

void TVectorBridge::ClipChanged(const TVectorTarget& t) {
    if (!renderer_) return;
    vs::Get<vs::ClipBox>(renderer_, VS_ClipBox)(renderer_, t.ClipLeft + t.OriginX, t.ClipTop + t.OriginY,
                                                t.ClipRight + t.OriginX, t.ClipBottom + t.OriginY);
}

void TVectorBridge::OriginChanged(const TVectorTarget& t) {
    if (!renderer_) return;
    vs::Get<vs::NoArgs>(renderer_, VS_ResetTransform)(renderer_);
    vs::Get<vs::Point>(renderer_, VS_Translate)(renderer_, t.OriginX, t.OriginY);
}

void TVectorBridge::Forget(int tableIndex) {
    if (tableIndex >= 0 && tableIndex < kGradientTableCount) ramps_[tableIndex].Valid = false;
}

void TVectorBridge::Release() {
    for (TRampMemo& m : ramps_) m.Valid = false;
    if (!renderer_) return;
    vs::Get<vs::Release>(renderer_, VS_Release)(renderer_);
    renderer_ = nullptr;
}

int16_t* TVectorBridge::Table(const TVectorTarget& t, int tableIndex) {
    TVectorRenderer* r = Renderer(t);
    return r ? vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, tableIndex) : nullptr;
}

static TGradientEntry* Entries(int16_t* table) { return reinterpret_cast<TGradientEntry*>(table); }

void TVectorBridge::SetGradient(const TVectorTarget& t, int index, uint32_t from, uint32_t to, int flags, float shape) {
    const bool memoable = index >= 0 && index < kGradientTableCount;
    if (memoable && renderer_) {
        const TRampMemo& m = ramps_[index];
        if (m.Valid && m.From == from && m.To == to && m.Flags == flags && m.Shape == shape) return;
    }
    int16_t* table = Table(t, index);
    BuildGradient(Entries(table), from, to, flags, shape);
    if (memoable) ramps_[index] = TRampMemo{table != nullptr, from, to, flags, shape};
}

void TVectorBridge::SetGradient2(const TVectorTarget& t, int index, uint32_t from, uint32_t middle, uint32_t to,
                                 int split, int flags, float shape1, float shape2) {
    Forget(index);
    BuildGradient2(Entries(Table(t, index)), from, middle, to, split, flags, shape1, shape2);
}

void TVectorBridge::SetBrightnessGradient(const TVectorTarget& t, int index, uint32_t colour, int flags, float shape,
                                          int high, int low) {
    Forget(index);
    BuildBrightnessGradient(Entries(Table(t, index)), colour, flags, shape, high, low);
}

void TVectorBridge::SetBrightnessGradientFrom(const TVectorTarget& t, int index, uint32_t colour, int start,
                                              float shape, int high, int low) {
    Forget(index);
    BuildBrightnessGradientFrom(Entries(Table(t, index)), colour, start, shape, high, low);
}
