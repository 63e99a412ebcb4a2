// Location of the companion libraries: the maker's shared-libraries folder,
// the host engine's folder and the program's folder, in that order.
//
// Folders are empty or end in the platform's path delimiter. Registry key
// "Software\Corvane\Shared\Paths", current user first, then the machine.
//
// Threads: the user-interface (loading) thread only; may block on file I/O.
#pragma once

#include <string>

#include "platform/library.h"

struct TLibraryFolders {
    std::u16string SharedDllFolder;
    std::u16string EngineFolder;
    std::u16string ProgramFolder;
};

// The folders computed so far (empty until ResolveFolders).
const TLibraryFolders& LibraryFolders();

// Computes the three folders unless SharedDllFolder is already non-empty.
void ResolveFolders();
// Forgets the folders (library unload; tests).
void ClearFolders();

// Appends ".dll"'s stand-in when the name has no extension, keeps only the
// file part when nameOnly, and returns the first existing file among the
// three folders, or the name unchanged.
std::u16string ResolveLibraryPath(const std::u16string& name, bool nameOnly);

// Resolves, points the extra search folder at the library's folder (left in
// place afterwards, so the library's own dependencies load beside it), and
// loads with no error box and with the floating-point control words saved
// and restored. Returns null on failure and reports nothing; the loader's
// last error is left as the load set it.
OsModule LoadSharedLibrary(const std::u16string& name, bool nameOnly);

// After a failed LoadSharedLibrary with the loader's last error: whether the
// library was not found (with the folders searched) or found and not
// loadable (with its path), e.g. "dsp_ippv2.so not found (folders searched:
// /opt/a/, /usr/lib/b/)".
std::u16string DescribeLoadFailure(const std::u16string& name, bool nameOnly, int32_t lastError);

// A string value of the shared-paths key: the user's, or the machine's when
// the user has none or an empty one; empty when neither has it.
std::u16string ReadPathSetting(const char16_t* name);

// File part of a path (after its last delimiter); the whole text when none.
std::u16string ExtractFileName(const std::u16string& path);
// Folder part of a path, including its final delimiter; empty when none.
std::u16string ExtractFilePath(const std::u16string& path);
// Appends the delimiter to a non-empty text that does not end in one.
std::u16string IncludeTrailingDelimiter(const std::u16string& folder);
