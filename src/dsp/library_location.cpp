#include "dsp/library_location.h"

#include <algorithm>
#include <vector>

#include "platform/fpu.h"
#include "platform/registry.h"

namespace {

// Built on first use: the load sequence may run before this module's static
// constructors, so no namespace-scope object with a constructor is used.
// ClearFolders frees it at unload, so nothing outlives the module.
TLibraryFolders* g_folders = nullptr;
TLibraryFolders& Folders() {
    if (!g_folders) g_folders = new TLibraryFolders;
    return *g_folders;
}

constexpr const char16_t* kPathsKey = u"Software\\Corvane\\Shared\\Paths";
// Longest folder text taken from the registry, in characters; anything
// longer is not a usable path on the target system.
constexpr uint32_t kMaxRegistryPathChars = 32767;
constexpr uint32_t kProgramPathChars = 520;

// A string value of the key under one root: only string types are taken,
// the text is cut at its first terminator and never assumed to have one.
std::u16string ReadPathValue(OsRegRoot root, const char16_t* name) {
    OsHKey key = nullptr;
    if (OsRegOpenKeyRead(root, kPathsKey, &key) != OS_ERROR_SUCCESS) return {};
    std::u16string result;
    uint32_t type = 0;
    uint32_t size = 0;
    if (OsRegQueryValue(key, name, &type, nullptr, &size) == OS_ERROR_SUCCESS &&
        (type == OS_REG_SZ || type == OS_REG_EXPAND_SZ) && size > 0 &&
        size <= (kMaxRegistryPathChars + 1) * sizeof(char16_t)) {
        std::vector<char16_t> buffer(size / sizeof(char16_t) + 1, 0);
        uint32_t have = uint32_t((buffer.size() - 1) * sizeof(char16_t));
        if (OsRegQueryValue(key, name, &type, buffer.data(), &have) == OS_ERROR_SUCCESS) {
            size_t chars = have / sizeof(char16_t);
            size_t end = 0;
            while (end < chars && buffer[end] != 0) ++end;
            result.assign(buffer.data(), end);
        }
    }
    OsRegCloseKey(key);
    return result;
}

bool IsExistingFile(const std::u16string& path) {
    uint32_t attributes = OsGetFileAttributes(path.c_str());
    return attributes != OS_INVALID_FILE_ATTRIBUTES && !(attributes & OS_FILE_ATTRIBUTE_DIRECTORY);
}

bool HasExtension(const std::u16string& path) {
    std::u16string file = ExtractFileName(path);
    size_t dot = file.rfind(u'.');
    return dot != std::u16string::npos && dot > 0;
}

} // namespace

std::u16string ReadPathSetting(const char16_t* name) {
    std::u16string value = ReadPathValue(OS_HKEY_CURRENT_USER, name);
    if (value.empty()) value = ReadPathValue(OS_HKEY_LOCAL_MACHINE, name);
    return value;
}

std::u16string ExtractFileName(const std::u16string& path) {
    size_t i = path.size();
    while (i > 0 && !OsIsPathDelimiter(path[i - 1])) --i;
    return path.substr(i);
}

std::u16string ExtractFilePath(const std::u16string& path) {
    size_t i = path.size();
    while (i > 0 && !OsIsPathDelimiter(path[i - 1])) --i;
    return path.substr(0, i);
}

std::u16string IncludeTrailingDelimiter(const std::u16string& folder) {
    if (folder.empty() || OsIsPathDelimiter(folder.back())) return folder;
    return folder + OS_PATH_DELIM;
}

const TLibraryFolders& LibraryFolders() { return Folders(); }

void ClearFolders() {
    delete g_folders;
    g_folders = nullptr;
}

void ResolveFolders() {
    if (!Folders().SharedDllFolder.empty()) return;

    // A path that fills the whole buffer may be cut: treat it as no path.
    char16_t program[kProgramPathChars];
    OsSetLastError(OS_ERROR_SUCCESS);
    uint32_t length = OsGetModuleFileName(nullptr, program, kProgramPathChars);
    if (length == 0 || length >= kProgramPathChars || OsGetLastError() == OS_ERROR_INSUFFICIENT_BUFFER)
        Folders().ProgramFolder.clear();
    else
        Folders().ProgramFolder = ExtractFilePath(std::u16string(program, length));

    std::u16string engine = ReadPathSetting(u"Mornvale engine");
    if (!engine.empty())
        Folders().EngineFolder =
            IncludeTrailingDelimiter(ExtractFilePath(ExtractFilePath(engine) + u"MornvaleEngine" OS_LIBRARY_SUFFIX));
    else
        Folders().EngineFolder.clear();

    Folders().SharedDllFolder = IncludeTrailingDelimiter(ReadPathSetting(u"Shared DLLs"));
    if (Folders().SharedDllFolder.empty()) Folders().SharedDllFolder = Folders().EngineFolder;
}

std::u16string ResolveLibraryPath(const std::u16string& name, bool nameOnly) {
    std::u16string file = name;
    if (!HasExtension(file)) file += OS_LIBRARY_SUFFIX;
    if (nameOnly) file = ExtractFileName(file);
    for (const std::u16string* folder :
         {&Folders().SharedDllFolder, &Folders().EngineFolder, &Folders().ProgramFolder}) {
        if (folder->empty()) continue;
        std::u16string candidate = *folder + file;
        if (IsExistingFile(candidate)) return candidate;
    }
    return file;
}

OsModule LoadSharedLibrary(const std::u16string& name, bool nameOnly) {
    ResolveFolders();
    std::u16string path = ResolveLibraryPath(name, nameOnly);
    std::u16string folder = ExtractFilePath(path);
    if (folder.empty()) folder = Folders().SharedDllFolder;

    // The search folder and error mode are process-wide and the host may rely
    // on its own: both are put back after the load, as the control words are.
    std::u16string previousFolder;
    if (uint32_t needed = OsGetDllDirectory(0, nullptr); needed > 1) {
        previousFolder.resize(needed);
        uint32_t got = OsGetDllDirectory(needed, previousFolder.data());
        previousFolder.resize(got < needed ? got : 0);
    }
    OsSetDllDirectory(folder.c_str());
    uint32_t previousMode = OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX | OS_SEM_FAILCRITICALERRORS);
    OsModule module;
    int32_t error;
    {
        OsFpuStateGuard fpu;
        module = OsLoadLibrary(path.c_str());
        error = OsGetLastError();
    }
    OsSetErrorMode(previousMode);
    OsSetDllDirectory(previousFolder.empty() ? nullptr : previousFolder.c_str());
    OsSetLastError(error);
    return module;
}

std::u16string DescribeLoadFailure(const std::u16string& name, bool nameOnly, int32_t lastError) {
    std::u16string path = ResolveLibraryPath(name, nameOnly);
    if (ExtractFilePath(path).empty()) {
        std::vector<std::u16string> seen;
        std::u16string folders;
        for (const std::u16string* folder :
             {&Folders().SharedDllFolder, &Folders().EngineFolder, &Folders().ProgramFolder}) {
            if (folder->empty() || std::find(seen.begin(), seen.end(), *folder) != seen.end()) continue;
            seen.push_back(*folder);
            folders += (folders.empty() ? u"" : u", ") + *folder;
        }
        return path + u" not found (folders searched: " + (folders.empty() ? u"none" : folders) + u")";
    }
    return path + u" not loadable: " +
           (lastError == OS_ERROR_BAD_EXE_FORMAT ? u"not a complete shared library of this machine"
                                                 : u"the system loader refused it or a library it needs");
}
