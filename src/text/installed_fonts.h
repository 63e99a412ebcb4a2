// The table of installed fonts, read from the machine registry's fonts key.
//
// Threads: user-interface thread only (built at start-up, read afterwards).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Style bits of an installed face.
enum : uint8_t {
    FS_Bold = 1,
    FS_Italic = 2,
    FS_Underline = 4,
    FS_Strikeout = 8,
};

struct TInstalledFont {
    std::u16string FaceName;
    std::u16string FileName; // as the registry lists it
    uint8_t Style = 0;
};

// The table in registry order (empty until scanned, or when the key is
// missing).
const std::vector<TInstalledFont>& InstalledFonts();

// Rebuilds the table from HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts": values named
// "... (TrueType)" or "... (OpenType)" whose file ends in an accepted
// extension; a name with "&" lists several faces.
void ScanInstalledFonts();
// Start-up's scan: the table is built when first read (reading the fonts key
// starts the system's font configuration, which a process that draws no
// text never needs).
void ScanInstalledFontsOnFirstUse();
void ClearInstalledFonts();

// 0: no record of the face; 1: the face with exactly that style; 2: the face
// with the nearest style (by the count of bold and italic bits; a plain
// record wins over a nearer styled one when no exact match exists).
int FindFontFile(const std::u16string& face, uint8_t style, std::u16string& fileName, uint8_t& foundStyle);

// ".ttf", ".ttc", ".otf" (lower case compare).
bool IsAcceptedFontExtension(const std::u16string& extension);
