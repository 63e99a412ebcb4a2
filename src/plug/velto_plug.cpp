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

constinit const TVeltoPlugTable TVeltoPlugSlots::Table = MakePlugTable(nullptr, nullptr, nullptr);
static_assert(MakePlugTable(nullptr, nullptr, nullptr).Unused[0] == &TVeltoPlugSlots::Unused &&
                  MakePlugTable(nullptr, nullptr, nullptr).Unused[11] == &TVeltoPlugSlots::Unused &&
                  MakePlugTable(nullptr, nullptr, nullptr).ProcessBlock == &TVeltoPlugSlots::ProcessBlock &&
                  MakePlugTable(nullptr, nullptr, nullptr).PostHint == nullptr,
              "every slot of the table is where the contract puts it");

using P = TVeltoPlug;

void VELTO_CALL TVeltoPlugSlots::Discard(TVeltoPlugObject* self) {
    GuardSlot<P>(self, [](P& p) { p.Discard(); });
}

VpWord VELTO_CALL TVeltoPlugSlots::HandleMessage(TVeltoPlugObject* self, int32_t id, int32_t index, VpWord value) {
    return GuardSlot<P>(self, VpWord(0), [&](P& p) { return p.HandleMessage(id, index, value); });
}

void VELTO_CALL TVeltoPlugSlots::Pulse(TVeltoPlugObject* self) {
    GuardSlot<P>(self, [](P& p) { p.Pulse(); });
}

void VELTO_CALL TVeltoPlugSlots::TransferState(TVeltoPlugObject* self, IStream* stream, int32_t saving) {
    GuardSlot<P>(self, [&](P& p) { p.TransferState(stream, saving != 0); });
}

void VELTO_CALL TVeltoPlugSlots::NameOf(TVeltoPlugObject* self, int32_t section, int32_t index, int32_t value,
                                        char* buffer) {
    GuardSlot<P>(self, [&](P& p) { p.NameOf(section, index, value, buffer); });
}

int32_t VELTO_CALL TVeltoPlugSlots::ReceiveEvent(TVeltoPlugObject* self, int32_t kind, int32_t value, int32_t flags) {
    return GuardSlot<P>(self, int32_t(0), [&](P& p) { return p.ReceiveEvent(kind, value, flags); });
}

int32_t VELTO_CALL TVeltoPlugSlots::AccessParam(TVeltoPlugObject* self, int32_t index, int32_t value, int32_t flags) {
    // A failed call reports the value it was given, as an index out of
    // range does.
    return GuardSlot<P>(self, value, [&](P& p) { return p.AccessParam(index, value, flags); });
}

void VELTO_CALL TVeltoPlugSlots::ProcessBlock(TVeltoPlugObject* self, const float* source, float* destination,
                                              int32_t frames) {
    GuardSlot<P>(self, [&](P& p) { p.ProcessBlock(source, destination, frames); });
}

int32_t VELTO_CALL TVeltoPlugSlots::Unused(TVeltoPlugObject*) { return 0; }
