#include "plugin_session.h"

#include <algorithm>

#include "byte_stream.h"
#include "host_error.h"
#include "platform/debug.h"
#include "platform/library.h"
#include "platform/stream.h"
#include "platform/utf.h"

namespace {

struct DebugCapture {
    explicit DebugCapture(std::vector<std::string>& out) : out(out) {
        previous = OsSetDebugOutputHook(Hook, this, &previousContext);
    }
    ~DebugCapture() { OsSetDebugOutputHook(previous, previousContext, nullptr); }
    static void VELTO_CALL Hook(void* self, const char16_t* text) {
        static_cast<DebugCapture*>(self)->out.push_back(os::ToUtf8(text));
    }
    std::vector<std::string>& out;
    OsTextHook previous = nullptr;
    void* previousContext = nullptr;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
}

} // namespace

std::string DefaultPluginPath() {
    char16_t self[4096];
    const uint32_t n = OsGetModuleFileName(nullptr, self, 4096);
    const std::string path = n && n < 4096 ? os::ToUtf8(std::u16string(self, n)) : std::string();
    size_t folder = path.size();
    while (folder > 0 && !OsIsPathDelimiter(char16_t(static_cast<unsigned char>(path[folder - 1])))) --folder;
    return path.substr(0, folder) + "VeltoPlug" + os::ToUtf8(OS_LIBRARY_SUFFIX);
}

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    {
        // No box: the loader's reason comes back as a debugger line and is
        // said once, in the error below.
        const uint32_t mode = OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX | OS_SEM_FAILCRITICALERRORS);
        DebugCapture capture(loadLines_);
        module_ = OsLoadLibrary(os::ToUtf16(path).c_str());
        OsSetErrorMode(mode);
    }
    if (!module_) {
        std::string why = OsGetFileAttributes(os::ToUtf16(path).c_str()) == OS_INVALID_FILE_ATTRIBUTES
                              ? "no such file"
                              : "not a loadable library";
        const std::string prefix = "velto-os: " + path + ": ", suffix = "; not loaded";
        for (const auto& line : loadLines_)
            if (line.rfind(prefix, 0) == 0 && line.size() >= prefix.size() + suffix.size())
                why = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        throw HostError("cannot load the plug-in " + path + ": " + why);
    }
    create_ = reinterpret_cast<TCreatePlugInstance>(OsGetProcAddress(module_, VP_ENTRY_POINT_NAME));
    if (!create_) {
        OsFreeLibrary(module_);
        throw HostError(path + " does not export " VP_ENTRY_POINT_NAME);
    }
}

PluginLibrary::~PluginLibrary() {
    if (module_) OsFreeLibrary(module_);
}

const THostLinkTable PluginInstance::kTable = {PluginInstance::Request, PluginInstance::Notify, PluginInstance::Hint};

PluginInstance::PluginInstance(const PluginLibrary& library, VpWord tag) : library_(library), tag_(tag) {
    link_.Table = &kTable;
    link_.HostWord1 = reinterpret_cast<VpWord>(this);
    std::vector<std::string> lines;
    {
        DebugCapture capture(lines);
        object_ = library.Create()(&link_, tag);
    }
    if (!object_) {
        std::vector<std::string> all = library.LoadLines();
        all.insert(all.end(), lines.begin(), lines.end());
        throw HostError("the plug-in made no instance" +
                        (all.empty() ? std::string() : ": " + Joined(lines.empty() ? all : lines)));
    }
    if (!object_->Table || !object_->Descriptor) throw HostError("the plug-in's object has no table or descriptor");
}

PluginInstance::~PluginInstance() {
    if (object_) object_->Table->Discard(object_);
}

VpWord VELTO_CALL PluginInstance::Request(THostLink* link, VpWord, int32_t id, int32_t, VpWord value) {
    auto* self = reinterpret_cast<PluginInstance*>(link->HostWord1);
    switch (id) {
    case HM_INSTANCE_TEXT: return reinterpret_cast<VpWord>("velto-host");
    case HM_STATUS_TEXT:
        if (value) self->statusTexts.emplace_back(reinterpret_cast<const char*>(value));
        return 0;
    default: return 0; // no windows, no path manager, no menu entries
    }
}

int32_t VELTO_CALL PluginInstance::Notify(THostLink*, VpWord, int32_t, int32_t) { return 0; }

int32_t VELTO_CALL PluginInstance::Hint(THostLink* link, VpWord, const char* text) {
    reinterpret_cast<PluginInstance*>(link->HostWord1)->hints.emplace_back(text ? text : "");
    return 0;
}

VpWord PluginInstance::Message(int32_t id, int32_t index, VpWord value) {
    return object_->Table->HandleMessage(object_, id, index, value);
}

int32_t PluginInstance::Param(int32_t index, int32_t value, int32_t flags) {
    return object_->Table->AccessParam(object_, index, value, flags);
}

std::string PluginInstance::ParamName(int32_t index) {
    char buffer[1024] = {};
    object_->Table->NameOf(object_, NS_PARAM, index, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

void PluginInstance::Process(const float* in, float* out, int32_t frames) {
    object_->Table->ProcessBlock(object_, in, out, frames);
}

namespace {
// The platform's memory stream (the system's own COM stream on Windows),
// released when the transfer is over.
struct StateStream {
    explicit StateStream(const std::vector<uint8_t>& bytes = {})
        : stream(OsCreateMemoryStream(bytes.data(), uint32_t(bytes.size()))) {
        if (!stream) throw HostError("out of memory for the state stream");
    }
    ~StateStream() { OsReleaseStream(stream); }
    StateStream(const StateStream&) = delete;
    StateStream& operator=(const StateStream&) = delete;
    IStream* Com() { return reinterpret_cast<IStream*>(stream); }
    OsComStream stream;
};
} // namespace

std::vector<uint8_t> PluginInstance::SaveState() {
    StateStream s;
    object_->Table->TransferState(object_, s.Com(), 1);
    std::vector<uint8_t> bytes(OsMemoryStreamBytes(s.stream, nullptr, 0));
    OsMemoryStreamBytes(s.stream, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

bool PluginInstance::LoadState(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 0xFFFFFFFFu) throw HostError("state too large for a stream");
    auto load = [&bytes](PluginInstance& into) {
        StateStream s(bytes);
        into.object_->Table->TransferState(into.object_, s.Com(), 0);
    };
    load(*this);
    const std::vector<uint8_t> now = SaveState();
    // The probe starts from other values than this instance now holds (each
    // parameter flipped between 0 and another value), so a state the plug-in
    // refused leaves the two different.
    PluginInstance probe(library_, tag_);
    const int32_t count = Descriptor().ParamCount;
    for (int32_t i = 0; i < count && i < 4096; ++i) {
        const int32_t value = Param(i, 0, PF_GET);
        probe.Param(i, value ? 0 : 1, PF_SET);
    }
    // A plug-in whose saved state no parameter changes has nothing the
    // bytes could decide: there is nothing to refuse.
    if (probe.SaveState() == now) return true;
    load(probe);
    return probe.SaveState() == now;
}
