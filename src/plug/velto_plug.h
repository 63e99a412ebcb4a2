// TVeltoPlug: the C++ side of the plug-in object the host holds.
//
// The host sees only Object (a TVeltoPlugObject, zero-filled) whose first
// word points to an explicit table of function pointers laid out as the
// contract says; it is not the compiler's virtual table. Each slot is a
// plain function that finds the C++ object through the word after the
// host-visible layout and calls the matching virtual operation inside a
// catch-all, so no exception crosses a slot.
//
// Threads: as each operation states; the slots themselves add nothing.
#pragma once

#include "plug/plug_contract.h"

class TVeltoPlug {
public:
    TVeltoPlug();
    virtual ~TVeltoPlug();
    TVeltoPlug(const TVeltoPlug&) = delete;
    TVeltoPlug& operator=(const TVeltoPlug&) = delete;

    // What the host receives from CreatePlugInstance.
    TVeltoPlugObject* Binary() { return &Image.Object; }
    const TVeltoPlugObject* Binary() const { return &Image.Object; }
    // The C++ object behind a host-visible object made by this library.
    static TVeltoPlug* FromBinary(TVeltoPlugObject* object);

    // Slot 0: destroys and frees the object.
    virtual void Discard();
    virtual VpWord HandleMessage(int32_t id, int32_t index, VpWord value) = 0;              // 1
    virtual void Pulse() = 0;                                                               // 2
    virtual void TransferState(IStream* stream, bool saving) = 0;                           // 3
    virtual void NameOf(int32_t section, int32_t index, int32_t value, char* buffer) = 0;   // 4
    virtual int32_t ReceiveEvent(int32_t kind, int32_t value, int32_t flags) = 0;           // 5
    virtual int32_t AccessParam(int32_t index, int32_t value, int32_t flags) = 0;           // 6
    virtual void ProcessBlock(const float* source, float* destination, int32_t frames) = 0; // 7

    VpWord HostTag() const { return Image.Object.HostTag; }
    THostLink* Host() const { return Image.Object.Host; }
    const TPlugDescriptor* Descriptor() const { return Image.Object.Descriptor; }
    VpWord EditorWindow() const { return Image.Object.EditorWindow; }

protected:
    // The table the host reads; a derived class that adds slots installs
    // its own (built from TVeltoPlugSlots below).
    void UseTable(const TVeltoPlugTable* table) { Image.Object.Table = table; }
    TVeltoPlugObject& Object() { return Image.Object; }

private:
    struct TImage {
        TVeltoPlugObject Object;
        TVeltoPlug* Self; // first private word after the host-visible layout
    };
    TImage Image;
};

// The slot functions of the host contract, for building tables.
struct TVeltoPlugSlots {
    static const TVeltoPlugTable Table; // slots 0 to 19; 20 to 22 empty
    static void VELTO_CALL Discard(TVeltoPlugObject* self);
    static VpWord VELTO_CALL HandleMessage(TVeltoPlugObject* self, int32_t id, int32_t index, VpWord value);
    static void VELTO_CALL Pulse(TVeltoPlugObject* self);
    static void VELTO_CALL TransferState(TVeltoPlugObject* self, IStream* stream, int32_t saving);
    static void VELTO_CALL NameOf(TVeltoPlugObject* self, int32_t section, int32_t index, int32_t value, char* buffer);
    static int32_t VELTO_CALL ReceiveEvent(TVeltoPlugObject* self, int32_t kind, int32_t value, int32_t flags);
    static int32_t VELTO_CALL AccessParam(TVeltoPlugObject* self, int32_t index, int32_t value, int32_t flags);
    static void VELTO_CALL ProcessBlock(TVeltoPlugObject* self, const float* source, float* destination,
                                        int32_t frames);
    // Slots 8 to 19: not implemented by any class; answer 0.
    static int32_t VELTO_CALL Unused(TVeltoPlugObject* self);
};

// The contract's table: slots 0 to 7 the base's, 8 to 19 Unused, and the
// three editor slots as given (null: not offered). Every table of the
// library is made here, slot by slot by name, at compile time.
constexpr TVeltoPlugTable MakePlugTable(TSlotPostHint PostHint, TSlotNamePath NamePath, TSlotEditorTick EditorTick) {
    TVeltoPlugTable t{
        .Discard = TVeltoPlugSlots::Discard,
        .HandleMessage = TVeltoPlugSlots::HandleMessage,
        .Pulse = TVeltoPlugSlots::Pulse,
        .TransferState = TVeltoPlugSlots::TransferState,
        .NameOf = TVeltoPlugSlots::NameOf,
        .ReceiveEvent = TVeltoPlugSlots::ReceiveEvent,
        .AccessParam = TVeltoPlugSlots::AccessParam,
        .ProcessBlock = TVeltoPlugSlots::ProcessBlock,
        .Unused = {},
        .PostHint = PostHint,
        .NamePath = NamePath,
        .EditorTick = EditorTick,
    };
    for (TSlotUnused& u : t.Unused) u = TVeltoPlugSlots::Unused;
    return t;
}

// The one guard of every slot: find the object (as Plug), make the call,
// and let nothing escape to the host; Fallback answers a missing object or
// a failed call.
template <typename Plug, typename R, typename F> R GuardSlot(TVeltoPlugObject* self, R fallback, F&& call) {
    auto* plug = static_cast<Plug*>(TVeltoPlug::FromBinary(self));
    if (!plug) return fallback;
    try {
        return call(*plug);
    } catch (...) { return fallback; }
}
template <typename Plug, typename F> void GuardSlot(TVeltoPlugObject* self, F&& call) {
    auto* plug = static_cast<Plug*>(TVeltoPlug::FromBinary(self));
    if (!plug) return;
    try {
        call(*plug);
    } catch (...) {}
}
