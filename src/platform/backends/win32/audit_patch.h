// Internal to the win32 backend: the audit's import patching (audit.cpp),
// run again by this module's loader call after each load.
#pragma once

namespace os::win32 {

// Points the allocator and lock imports of every module loaded since the
// last call at the audit's counting entries; nothing while no hook is set.
void AuditPatchLoadedModules();

} // namespace os::win32
