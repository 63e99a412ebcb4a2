// The audit on Windows: another module's allocator and lock imports reach
// the hooks of the program that installed them.
#include <gtest/gtest.h>

#include "platform/audit.h"
#include "platform/library.h"

namespace {

long g_allocations = 0, g_locks = 0;
bool g_on = false;
void NoteAlloc() {
    if (g_on) ++g_allocations;
}
void NoteLock() {
    if (g_on) ++g_locks;
}

struct Counts {
    long allocations, locks;
};

using Call = void (*)();

Counts Audited(Call f) {
    g_allocations = g_locks = 0;
    g_on = true;
    f();
    g_on = false;
    return {g_allocations, g_locks};
}

TEST(AuditImports, AnotherModulesAllocationsAndLocksReachTheHooksAndNothingElseDoes) {
    const OsAuditHooks hooks{NoteAlloc, NoteLock};
    EXPECT_EQ(uint32_t(OS_AUDIT_ALLOCATIONS), OsSetAuditHooks(&hooks));
    // Loaded after the hooks: patched as it arrives.
    OsModule m = OsLoadLibrary(u"" VELTO_BIN_DIR_U "/audited_module.dll");
    ASSERT_NE(nullptr, m);
    auto allocate = reinterpret_cast<Call>(OsGetProcAddress(m, "AuditedAllocate"));
    auto lock = reinterpret_cast<Call>(OsGetProcAddress(m, "AuditedLock"));
    auto nothing = reinterpret_cast<Call>(OsGetProcAddress(m, "AuditedNothing"));
    ASSERT_TRUE(allocate && lock && nothing);
    EXPECT_GE(Audited(allocate).allocations, 4); // malloc, calloc, realloc, operator new
    EXPECT_GE(Audited(lock).locks, 1);
    const Counts none = Audited(nothing);
    EXPECT_EQ(0, none.allocations);
    EXPECT_EQ(0, none.locks);
    OsSetAuditHooks(nullptr);
    EXPECT_EQ(0, Audited(allocate).allocations) << "no hook, no count";
    OsFreeLibrary(m);
}

} // namespace
