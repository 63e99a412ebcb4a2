#include "plug/velto_plug.h"

#include <cstring>

TVeltoPlug::TVeltoPlug() {
    std::memset(&Image, 0, sizeof Image);
    Image.Object.Table = &TVeltoPlugSlots::Table;
    Image.Self = this;
}

TVeltoPlug::~TVeltoPlug() { Image.Self = nullptr; }

TVeltoPlug* TVeltoPlug::FromBinary(TVeltoPlugObject* object) {
    return object ? reinterpret_cast<TImage*>(object)->Self : nullptr;
}

void TVeltoPlug::Discard() { delete this; }

const TVeltoPlugTable TVeltoPlugSlots::Table = {
    TVeltoPlugSlots::Discard,
    TVeltoPlugSlots::HandleMessage,
    TVeltoPlugSlots::Pulse,
    TVeltoPlugSlots::TransferState,
    TVeltoPlugSlots::NameOf,
    TVeltoPlugSlots::ReceiveEvent,
    TVeltoPlugSlots::AccessParam,
    TVeltoPlugSlots::ProcessBlock,
    VP_UNUSED_SLOTS,
    nullptr,
    nullptr,
    nullptr,
};

// Every slot: find the object, call, and let nothing escape to the host.
#define VP_SLOT_BODY(fallback, call)                                                                                   \
    TVeltoPlug* plug = TVeltoPlug::FromBinary(self);                                                                   \
    if (!plug) return fallback;                                                                                        \
    try {                                                                                                              \
        return call;                                                                                                   \
    } catch (...) { return fallback; }

void VELTO_CALL TVeltoPlugSlots::Discard(TVeltoPlugObject* self){VP_SLOT_BODY(void(), plug->Discard())}

VpWord VELTO_CALL TVeltoPlugSlots::HandleMessage(TVeltoPlugObject* self, int32_t id, int32_t index, VpWord value) {
    VP_SLOT_BODY(VpWord(0), plug->HandleMessage(id, index, value))
}

void VELTO_CALL TVeltoPlugSlots::Pulse(TVeltoPlugObject* self) { VP_SLOT_BODY(void(), plug->Pulse()) }

void VELTO_CALL TVeltoPlugSlots::TransferState(TVeltoPlugObject* self, IStream* stream, int32_t saving) {
    VP_SLOT_BODY(void(), plug->TransferState(stream, saving != 0))
}

void VELTO_CALL TVeltoPlugSlots::NameOf(TVeltoPlugObject* self, int32_t section, int32_t index, int32_t value,
                                        char* buffer){VP_SLOT_BODY(void(), plug->NameOf(section, index, value, buffer))}

int32_t VELTO_CALL TVeltoPlugSlots::ReceiveEvent(TVeltoPlugObject* self, int32_t kind, int32_t value,
                                                 int32_t flags){VP_SLOT_BODY(0, plug->ReceiveEvent(kind, value, flags))}

int32_t VELTO_CALL TVeltoPlugSlots::AccessParam(TVeltoPlugObject* self, int32_t index, int32_t value, int32_t flags) {
    // A failed call reports the value it was given, as an index out of
    // range does.
    VP_SLOT_BODY(value, plug->AccessParam(index, value, flags))
}

void VELTO_CALL TVeltoPlugSlots::ProcessBlock(TVeltoPlugObject* self, const float* source, float* destination,
                                              int32_t frames){
    VP_SLOT_BODY(void(), plug->ProcessBlock(source, destination, frames))}

int32_t VELTO_CALL TVeltoPlugSlots::Unused(TVeltoPlugObject*) {
    return 0;
}
