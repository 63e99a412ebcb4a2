// The table of named isolated entries (platform/process.h), shared by the
// backends. Usable during static initialisation: constant-initialised.
#pragma once

#include "platform/process.h"

namespace os {

bool ValidIsolatedEntryName(const char* name);
// Null when no entry has the name.
OsIsolatedEntry FindIsolatedEntry(const char* name);

} // namespace os
