// A loaded plug-in library and one instance of it, driven through the
// contract only: the exported entry point and the slot table.
//
// The host object answers the requests of the contract: no windows (main
// window 0), the instance text "velto-host", no path manager, no menu
// entries; status texts and hints are kept for the caller.
//
// Threads: the constructing thread is the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "platform/library.h"
#include "plug/plug_contract.h"

// The library file beside velto-host.
std::string DefaultPluginPath();

class PluginLibrary {
public:
    // Throws HostError when the file cannot be loaded or lacks the export.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    TCreatePlugInstance Create() const { return create_; }
    const std::string& Path() const { return path_; }
    // Debugger lines the library wrote while loading.
    const std::vector<std::string>& LoadLines() const { return loadLines_; }

private:
    std::string path_;
    OsModule module_ = nullptr;
    TCreatePlugInstance create_ = nullptr;
    std::vector<std::string> loadLines_;
};

class PluginInstance {
public:
    // Throws HostError naming the plug-in's own debugger lines when
    // CreatePlugInstance answers null.
    explicit PluginInstance(const PluginLibrary& library, VpWord tag = 1);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    TVeltoPlugObject* Object() const { return object_; }
    const TPlugDescriptor& Descriptor() const { return *object_->Descriptor; }

    VpWord Message(int32_t id, int32_t index, VpWord value);
    int32_t Param(int32_t index, int32_t value, int32_t flags);
    std::string ParamName(int32_t index);
    void Process(const float* in, float* out, int32_t frames);
    std::vector<uint8_t> SaveState();
    // Hands bytes to the plug-in; true when it took them. The contract has
    // no answer for a load, so the plug-in is asked through what it then
    // saves: a second instance, set to other values first, is given the
    // same bytes; when both now save the same state, the bytes decided it.
    // The host never reads a version or a layout of its own.
    bool LoadState(const std::vector<uint8_t>& bytes);

    std::vector<std::string> statusTexts, hints;

private:
    static VpWord VELTO_CALL Request(THostLink* link, VpWord tag, int32_t id, int32_t index, VpWord value);
    static int32_t VELTO_CALL Notify(THostLink* link, VpWord tag, int32_t index, int32_t value);
    static int32_t VELTO_CALL Hint(THostLink* link, VpWord tag, const char* text);
    static const THostLinkTable kTable;

    THostLink link_{};
    TVeltoPlugObject* object_ = nullptr;
    const PluginLibrary& library_;
    VpWord tag_;
};
