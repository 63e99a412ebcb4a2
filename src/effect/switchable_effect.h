// TTestPlug: the switchable DC-blocking effect, one parameter ("Status",
// 0 off, 1 on) and an 8-byte state (version 1, then the switch).
//
// Threads:
// - ProcessBlock: the host's audio thread (any one thread at a time); reads
//   the switch once per block, takes no lock, allocates nothing.
// - AccessParam: any thread. The switch is an atomic word; moving the
//   editor's control and posting the hint run on the user-interface thread.
//   Called from another thread (the audio thread too) it takes no lock and
//   allocates nothing: the latest control value and hint wait in atomic
//   words and one wake-up message goes to the user-interface thread.
// - TransferState: any thread, not concurrently with itself; a load moves
//   the control as AccessParam does.
// - NameOf: any thread; the names (the controls' hints) and the controls'
//   ranges that PF_FROM_FULL_RANGE reads never change after construction.
// - HandleMessage, construction and Discard: the user-interface thread.
//   PM_RESET and PM_SAMPLE_RATE may arrive while a block runs: the reset is
//   a request the next block honours and the coefficients are published as
//   one atomic word.
#pragma once

#include <atomic>

#include "dsp/dc_blocker.h"
#include "effect/synth_editor_form.h"
#include "plug/native_plug.h"

class TTestPlug final : public TNativeVeltoPlug {
public:
    static constexpr int32_t kParamCount = 1;
    // The Off/On switch.
    static constexpr int32_t kStatusParam = 0;

    TTestPlug(THostLink* host, VpWord tag);
    // With the editor's menu open, the editor outlives the instance until the menu's loop has unwound.
    ~TTestPlug() override;

    VpWord HandleMessage(int32_t id, int32_t index, VpWord value) override;
    void TransferState(IStream* stream, bool saving) override;
    void NameOf(int32_t section, int32_t index, int32_t value, char* buffer) override;
    int32_t AccessParam(int32_t index, int32_t value, int32_t flags) override;
    void ProcessBlock(const float* source, float* destination, int32_t frames) override;

    TDCBlocker Filter;
    std::atomic<int32_t> ParamValues[kParamCount];

private:
    // Left by other threads for the user-interface thread: the latest
    // value each control is to show (bit i of PendingControls says that
    // PendingControlValues[i] waits), and the latest hint (0 none, 1 "Off",
    // 2 "On").
    std::atomic<int32_t> PendingControlValues[kParamCount] = {};
    std::atomic<uint32_t> PendingControls{0};
    std::atomic<int32_t> PendingHint{0};

public:
    // The editor form (null only while construction has not made it yet).
    TSynthEditorForm* Editor() const { return static_cast<TSynthEditorForm*>(EditorForm.get()); }

protected:
    void RunDeferredUiWork() override;

private:
    void SetFilterCoefficients();
    int32_t ParamCount() const;
    // The control of parameter index on the editor, or null.
    TCustomSelector* ParamControl(int32_t index) const;
    // Moves the control of index to value without notification (user-
    // interface thread).
    void MoveControl(int32_t index, int32_t value);
};

static_assert(std::atomic<int32_t>::is_always_lock_free, "the switch is a lock-free word");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "pending work is a lock-free word");
static_assert(TTestPlug::kParamCount <= 32, "one pending bit per parameter");
static_assert(TTestPlug::kParamCount <= TSynthEditorForm::kParamCtrlCount, "the editor has a slot for every parameter");
