// A library whose calls allocate and lock, for the audit to watch from the
// program that loads it.
#include <cstdlib>
#include <new>

#include "platform/library.h"

extern "C" __declspec(dllexport) void AuditedAllocate() {
    void* volatile a = std::malloc(100);
    void* volatile b = std::calloc(3, 40);
    void* volatile r = std::realloc(a, 5000);
    int* volatile n = new int(7);
    delete n;
    std::free(r);
    std::free(b);
}

// The platform's program-path query takes a reader/writer lock of the
// system's.
extern "C" __declspec(dllexport) void AuditedLock() {
    char16_t path[512];
    OsGetModuleFileName(nullptr, path, 512);
}

extern "C" __declspec(dllexport) void AuditedNothing() {
    volatile int x = 0;
    for (int i = 0; i < 100; ++i) x = x + i;
}
