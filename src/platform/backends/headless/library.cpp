// Library loading over the dynamic loader, with the Win32 loader's extra
// search folder and error mode.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/library.h"
#include "platform/utf.h"

namespace {

std::mutex g_lock;
std::u16string g_dllDirectory;
uint32_t g_errorMode = 0;
bool g_programOverride = false;
std::u16string g_programPath;

std::string Utf8(const char16_t* s) { return s ? os::ToUtf8(s) : std::string(); }

uint32_t CopyOut(const std::u16string& text, char16_t* buffer, uint32_t chars) {
    if (!buffer || chars == 0) {
        OsSetLastError(OS_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() + 1 > chars) {
        std::memcpy(buffer, text.data(), (chars - 1) * sizeof(char16_t));
        buffer[chars - 1] = 0;
        OsSetLastError(OS_ERROR_INSUFFICIENT_BUFFER);
        return chars;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    OsSetLastError(OS_ERROR_SUCCESS);
    return uint32_t(text.size());
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_NONE; // not checked
#endif

bool Within(uint64_t offset, uint64_t count, uint64_t each, uint64_t size) {
    if (each && count > (UINT64_MAX - offset) / each) return false;
    return offset + count * each <= size;
}

// Why path is not a complete shared object of this machine's kind, or null.
// The dynamic loader maps a file's segments without looking at its length,
// and touching a page past the end of a cut file kills the process (SIGBUS),
// so every table and every loaded segment must lie inside the file.
const char* SharedObjectProblem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr; // the loader says why
    struct stat st;
    const char* why = nullptr;
    ElfW(Ehdr) header;
    std::vector<ElfW(Phdr)> segments;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (::pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header) ||
               std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "no shared-object header";
    } else if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
               header.e_ident[EI_DATA] != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB) ||
               (kMachine != EM_NONE && header.e_machine != kMachine)) {
        why = "built for another kind of machine";
    } else if (header.e_type != ET_DYN) {
        why = "not a shared object";
    } else if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
               !Within(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)), uint64_t(st.st_size))) {
        why = "program table outside the file";
    } else if (header.e_shnum && (header.e_shentsize != sizeof(ElfW(Shdr)) ||
                                  !Within(header.e_shoff, header.e_shnum, sizeof(ElfW(Shdr)), uint64_t(st.st_size)))) {
        why = "section table outside the file (cut short?)";
    } else {
        segments.resize(header.e_phnum);
        const ssize_t bytes = ssize_t(segments.size() * sizeof(ElfW(Phdr)));
        if (::pread(fd, segments.data(), size_t(bytes), off_t(header.e_phoff)) != bytes) {
            why = "program table unreadable";
        } else {
            for (const auto& s : segments)
                if (s.p_type == PT_LOAD && !Within(s.p_offset, s.p_filesz, 1, uint64_t(st.st_size)))
                    why = "a loaded segment runs past the end of the file (cut short?)";
        }
    }
    ::close(fd);
    return why;
}

// Loads a file by path after checking it; tried tells that the file exists.
void* OpenChecked(const std::string& path, std::string& error, bool& badFormat, bool& tried) {
    tried = tried || IsFile(path);
    if (const char* why = SharedObjectProblem(path)) {
        error = path + ": not a complete shared library of this machine: " + why;
        badFormat = true;
        return nullptr;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = ::dlerror();
    return handle;
}

} // namespace

OS_EXTERN_C OsModule OsLoadLibrary(const char16_t* path) {
    if (!path || !*path) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = Utf8(path);
    std::string dir;
    uint32_t mode;
    {
        std::lock_guard lock(g_lock);
        dir = Utf8(g_dllDirectory.c_str());
        mode = g_errorMode;
    }
    void* handle = nullptr;
    std::string error;
    bool badFormat = false, tried = false;
    if (name.find('/') == std::string::npos && !dir.empty()) {
        std::string candidate = dir;
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (IsFile(candidate)) handle = OpenChecked(candidate, error, badFormat, tried);
    }
    if (!handle && error.empty()) {
        // A bare name is the system loader's to find (its own folders).
        if (name.find('/') != std::string::npos) {
            handle = OpenChecked(name, error, badFormat, tried);
        } else {
            handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) error = ::dlerror();
        }
    }
    if (!handle) {
        OsSetLastError(badFormat ? OS_ERROR_BAD_EXE_FORMAT : OS_ERROR_MOD_NOT_FOUND);
        // When no box may say why, a file that exists and would not load is
        // named on the debugger output (a missing one is an ordinary miss).
        if (!(mode & (OS_SEM_NOOPENFILEERRORBOX | OS_SEM_FAILCRITICALERRORS)))
            OsMessageBox(nullptr, os::ToUtf16(error).c_str(), u"Library not loaded", OS_MB_ICONERROR);
        else if (badFormat || tried)
            OsOutputDebugString(os::ToUtf16("velto-os: " + error + "; not loaded").c_str());
        return nullptr;
    }
    OsSetLastError(OS_ERROR_SUCCESS);
    return reinterpret_cast<OsModule>(handle);
}

OS_EXTERN_C void* OsGetProcAddress(OsModule module, const char* name) {
    if (!module || !name) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* p = ::dlsym(reinterpret_cast<void*>(module), name);
    OsSetLastError(p ? OS_ERROR_SUCCESS : OS_ERROR_PROC_NOT_FOUND);
    return p;
}

OS_EXTERN_C int32_t OsFreeLibrary(OsModule module) {
    if (!module) return 0;
    return ::dlclose(reinterpret_cast<void*>(module)) == 0 ? 1 : 0;
}

OS_EXTERN_C int32_t OsSetDllDirectory(const char16_t* folder) {
    std::lock_guard lock(g_lock);
    g_dllDirectory = folder ? folder : u"";
    return 1;
}

OS_EXTERN_C uint32_t OsGetDllDirectory(uint32_t chars, char16_t* buffer) {
    std::lock_guard lock(g_lock);
    if (!buffer || chars < g_dllDirectory.size() + 1) return uint32_t(g_dllDirectory.size() + 1);
    std::memcpy(buffer, g_dllDirectory.c_str(), (g_dllDirectory.size() + 1) * sizeof(char16_t));
    return uint32_t(g_dllDirectory.size());
}

OS_EXTERN_C uint32_t OsSetErrorMode(uint32_t mode) {
    std::lock_guard lock(g_lock);
    uint32_t previous = g_errorMode;
    g_errorMode = mode;
    return previous;
}

OS_EXTERN_C uint32_t OsGetErrorMode(void) {
    std::lock_guard lock(g_lock);
    return g_errorMode;
}

OS_EXTERN_C uint32_t OsGetModuleFileName(OsModule module, char16_t* buffer, uint32_t chars) {
    std::u16string path;
    if (!module) {
        std::lock_guard lock(g_lock);
        if (g_programOverride) {
            path = g_programPath;
        } else {
            char exe[PATH_MAX];
            ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
            if (n <= 0) {
                OsSetLastError(OS_ERROR_FILE_NOT_FOUND);
                return 0;
            }
            path = os::ToUtf16(std::string(exe, size_t(n)));
        }
    } else {
        struct link_map* map = nullptr;
        if (::dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
            OsSetLastError(OS_ERROR_INVALID_HANDLE);
            return 0;
        }
        std::string name = map->l_name;
        char real[PATH_MAX];
        if (!name.empty() && ::realpath(name.c_str(), real)) name = real;
        path = os::ToUtf16(name);
    }
    return CopyOut(path, buffer, chars);
}

OS_EXTERN_C OsModule OsModuleFromAddress(const void* address) {
    Dl_info info;
    if (!address || !::dladdr(address, &info) || !info.dli_fname) return nullptr;
    // A no-load open finds the module's handle without changing its lifetime.
    void* handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return reinterpret_cast<OsModule>(handle);
}

OS_EXTERN_C void OsSetProgramPathOverride(const char16_t* path) {
    std::lock_guard lock(g_lock);
    g_programOverride = path != nullptr;
    g_programPath = path ? path : u"";
}

OS_EXTERN_C uint32_t OsGetFileAttributes(const char16_t* path) {
    if (!path) return OS_INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (::stat(Utf8(path).c_str(), &st) != 0) return OS_INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? OS_FILE_ATTRIBUTE_DIRECTORY : OS_FILE_ATTRIBUTE_NORMAL;
}
