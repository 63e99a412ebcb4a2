// The system's font folder and its table of installed fonts.
//
// On Linux the installed-fonts registry key of the machine root,
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts", is answered from
// fontconfig whenever the machine store is loaded from its file (first use,
// OsRegLoadFile) and the file does not hold the key itself: one string value per face, named "Family Style (TrueType)"
// or
// "(OpenType)" (the style left out when regular), holding the file's full
// path. In-memory test stores start empty and hold only what a test puts.
//
// Threads: any thread; may block on file I/O (fontconfig's cache).
#pragma once

#include "platform/api.h"

// Copies the system font folder (ending in the path delimiter) into buffer
// and returns its length in characters, or the size needed (terminator
// included) when buffer is too small. $VELTO_FONTS_DIR when set, else the
// platform's folder ("/usr/share/fonts/" here).
OS_EXTERN_C OS_API uint32_t OsGetFontsFolder(char16_t* buffer, uint32_t chars);
