// A host object for tests: answers the plug-in's requests as a host would
// and records every request and notification, in order. The plug-in is
// driven through its binary slot table only (PlugSlots), never through C++
// calls, exactly as a separately built host drives it.
//
// Threads: the records are not locked; a test that drives the plug-in from
// several threads reads them only after joining.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plug/plug_contract.h"

namespace velto::test {

struct HostCall {
    enum Kind { Request, NotifyParamEdited, PostHintText } kind;
    VpWord tag;
    int32_t id;    // Request id; the parameter index for NotifyParamEdited
    int32_t index; // Request index; the value for NotifyParamEdited
    VpWord value;
    std::string text; // status text (HM_STATUS_TEXT) or hint
};

class RecordingHost {
public:
    RecordingHost() {
        link_.Table = &kTable;
        link_.HostWord1 = reinterpret_cast<VpWord>(this);
        link_.AppWindow = 0x7A00;
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    THostLink* Link() { return &link_; }

    // Answers.
    VpWord mainWindow = 0x4600;
    VpWord pathManager = 0x7100;
    const char* instanceText = "instance one";
    std::vector<std::pair<std::string, uint32_t>> menu; // caption, flags
    bool endlessMenu = false;                           // never answers 0
    const char* nullCaptionEntry = nullptr;

    std::vector<HostCall> calls;

    std::vector<int32_t> RequestIds() const {
        std::vector<int32_t> ids;
        for (const auto& c : calls)
            if (c.kind == HostCall::Request) ids.push_back(c.id);
        return ids;
    }
    std::vector<std::string> Hints() const {
        std::vector<std::string> h;
        for (const auto& c : calls)
            if (c.kind == HostCall::PostHintText) h.push_back(c.text);
        return h;
    }
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> h;
        for (const auto& c : calls)
            if (c.kind == HostCall::Request && c.id == HM_STATUS_TEXT) h.push_back(c.text);
        return h;
    }
    int Count(int32_t id) const {
        int n = 0;
        for (const auto& c : calls) n += c.kind == HostCall::Request && c.id == id;
        return n;
    }

private:
    static RecordingHost* Self(THostLink* link) { return reinterpret_cast<RecordingHost*>(link->HostWord1); }

    static VpWord VELTO_CALL Request(THostLink* link, VpWord tag, int32_t id, int32_t index, VpWord value) {
        RecordingHost* h = Self(link);
        HostCall call{HostCall::Request, tag, id, index, value, {}};
        if (id == HM_STATUS_TEXT && value) call.text = reinterpret_cast<const char*>(value);
        h->calls.push_back(call);
        switch (id) {
        case HM_MAIN_WINDOW: return h->mainWindow;
        case HM_PATH_MANAGER: return h->pathManager;
        case HM_INSTANCE_TEXT: return reinterpret_cast<VpWord>(h->instanceText);
        case HM_MENU_ENTRY:
            if (h->endlessMenu) {
                h->entry_ = {"again", 0};
                return reinterpret_cast<VpWord>(&h->entry_);
            }
            if (value >= 0 && size_t(value) < h->menu.size()) {
                const auto& m = h->menu[size_t(value)];
                h->entry_ = {m.first == "<null>" ? nullptr : m.first.c_str(), m.second};
                return reinterpret_cast<VpWord>(&h->entry_);
            }
            return 0;
        default: return 0;
        }
    }
    static int32_t VELTO_CALL Notify(THostLink* link, VpWord tag, int32_t index, int32_t value) {
        Self(link)->calls.push_back({HostCall::NotifyParamEdited, tag, index, value, 0, {}});
        return 0;
    }
    static int32_t VELTO_CALL Hint(THostLink* link, VpWord tag, const char* text) {
        Self(link)->calls.push_back({HostCall::PostHintText, tag, 0, 0, 0, text ? text : "<null>"});
        return 0;
    }

    static constexpr THostLinkTable kTable = {Request, Notify, Hint};
    THostLink link_{};
    THostMenuEntry entry_{};
};

// The plug-in's slots, called through the table the host reads.
struct PlugSlots {
    TVeltoPlugObject* o;
    const TVeltoPlugTable& T() const { return *o->Table; }
    void Discard() { T().Discard(o); }
    VpWord Message(int32_t id, int32_t index, VpWord value) { return T().HandleMessage(o, id, index, value); }
    int32_t Param(int32_t index, int32_t value, int32_t flags) { return T().AccessParam(o, index, value, flags); }
    void Process(const float* in, float* out, int32_t frames) { T().ProcessBlock(o, in, out, frames); }
    void Transfer(IStream* s, bool saving) { T().TransferState(o, s, saving ? 1 : 0); }
    void Name(int32_t section, int32_t index, char* buffer) { T().NameOf(o, section, index, 0, buffer); }
    int32_t Event(int32_t kind, int32_t value) { return T().ReceiveEvent(o, kind, value, 0); }
};

// A COM-shaped memory stream: Read answers S_OK (0) when it read the whole
// count, S_FALSE (1) when the data ran out first; fail makes every call
// answer E_FAIL.
class MemoryStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}) : bytes(std::move(bytes)) {
        s_.base.Table = &kTable;
        s_.self = this;
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    IStream* Stream() { return &s_.base; }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool fail = false;
    int reads = 0, writes = 0;

private:
    struct Impl {
        IStream base;
        MemoryStream* self;
    };
    static MemoryStream* Self(IStream* s) { return reinterpret_cast<Impl*>(s)->self; }
    static int32_t VELTO_CALL Query(IStream*, const void*, void**) { return int32_t(0x80004002u); }
    static uint32_t VELTO_CALL AddRef(IStream*) { return 1; }
    static uint32_t VELTO_CALL Release(IStream*) { return 1; }
    static int32_t VELTO_CALL Read(IStream* s, void* data, uint32_t count, uint32_t* done) {
        MemoryStream* m = Self(s);
        ++m->reads;
        if (m->fail) return int32_t(0x80004005u);
        size_t n = std::min<size_t>(count, m->bytes.size() - m->position);
        if (n) std::memcpy(data, m->bytes.data() + m->position, n);
        m->position += n;
        if (done) *done = uint32_t(n);
        return n == count ? 0 : 1;
    }
    static int32_t VELTO_CALL Write(IStream* s, const void* data, uint32_t count, uint32_t* done) {
        MemoryStream* m = Self(s);
        ++m->writes;
        if (m->fail) return int32_t(0x80004005u);
        auto p = static_cast<const uint8_t*>(data);
        m->bytes.insert(m->bytes.end(), p, p + count);
        if (done) *done = count;
        return 0;
    }
    static constexpr IStreamTable kTable = {Query, AddRef, Release, Read, Write};
    Impl s_{};
};

} // namespace velto::test
