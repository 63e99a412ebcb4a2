// A renderer stand-in for path tests: the surface's own renderer with its
// slot table swapped for one that records every path call (begin, move,
// line, quadratic, cubic, close, draw, hit test) and then forwards it, so
// the recorded list is exactly what the renderer was sent.
//
// Threads: the test's thread; one recorder at a time.
#pragma once

#include <array>
#include <vector>

#include "gfx/vector_slots.h"

namespace velto::test {

struct RecordedCall {
    int Slot;
    std::vector<double> Args;
};

class RecordingRenderer {
public:
    explicit RecordingRenderer(TVectorRenderer* r) : renderer_(r), original_(r->Slots) {
        for (int i = 0; i < kVectorSlotCount; ++i) table_[size_t(i)] = original_[i];
        table_[VS_BeginPath] = reinterpret_cast<TVectorSlot>(&Begin);
        table_[VS_MoveTo] = reinterpret_cast<TVectorSlot>(&Move);
        table_[VS_LineTo] = reinterpret_cast<TVectorSlot>(&Line);
        table_[VS_QuadTo] = reinterpret_cast<TVectorSlot>(&QuadTo);
        table_[VS_CubicTo] = reinterpret_cast<TVectorSlot>(&CubicTo);
        table_[VS_ClosePath] = reinterpret_cast<TVectorSlot>(&Close);
        table_[VS_Draw] = reinterpret_cast<TVectorSlot>(&DrawTo);
        table_[VS_HitTest] = reinterpret_cast<TVectorSlot>(&Hit);
        Current() = this;
        r->Slots = table_.data();
    }
    ~RecordingRenderer() {
        renderer_->Slots = original_;
        Current() = nullptr;
    }
    RecordingRenderer(const RecordingRenderer&) = delete;
    RecordingRenderer& operator=(const RecordingRenderer&) = delete;

    std::vector<RecordedCall> Calls;

private:
    static RecordingRenderer*& Current() {
        static RecordingRenderer* r = nullptr;
        return r;
    }
    template <typename F> static F Orig(int slot) { return reinterpret_cast<F>(Current()->original_[slot]); }
    static void Add(int slot, std::vector<double> args) { Current()->Calls.push_back({slot, std::move(args)}); }

    static void VELTO_CALL Begin(TVectorRenderer* r) {
        Add(VS_BeginPath, {});
        Orig<vector_slots::NoArgs>(VS_BeginPath)(r);
    }
    static void VELTO_CALL Move(TVectorRenderer* r, double x, double y) {
        Add(VS_MoveTo, {x, y});
        Orig<vector_slots::Point>(VS_MoveTo)(r, x, y);
    }
    static void VELTO_CALL Line(TVectorRenderer* r, double x, double y) {
        Add(VS_LineTo, {x, y});
        Orig<vector_slots::Point>(VS_LineTo)(r, x, y);
    }
    static void VELTO_CALL QuadTo(TVectorRenderer* r, double a, double b, double x, double y) {
        Add(VS_QuadTo, {a, b, x, y});
        Orig<vector_slots::Quad>(VS_QuadTo)(r, a, b, x, y);
    }
    static void VELTO_CALL CubicTo(TVectorRenderer* r, double a, double b, double c, double d, double x, double y) {
        Add(VS_CubicTo, {a, b, c, d, x, y});
        Orig<vector_slots::Cubic>(VS_CubicTo)(r, a, b, c, d, x, y);
    }
    static void VELTO_CALL Close(TVectorRenderer* r) {
        Add(VS_ClosePath, {});
        Orig<vector_slots::NoArgs>(VS_ClosePath)(r);
    }
    static int32_t VELTO_CALL DrawTo(TVectorRenderer* r, int32_t mode) {
        Add(VS_Draw, {double(mode)});
        return Orig<vector_slots::Draw>(VS_Draw)(r, mode);
    }
    static int32_t VELTO_CALL Hit(TVectorRenderer* r, double x, double y, int32_t rule) {
        Add(VS_HitTest, {x, y, double(rule)});
        return Orig<vector_slots::HitTest>(VS_HitTest)(r, x, y, rule);
    }

    TVectorRenderer* renderer_;
    const TVectorSlot* original_;
    std::array<TVectorSlot, kVectorSlotCount> table_{};
};

} // namespace velto::test
