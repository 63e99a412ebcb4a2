// The installed-font table from the registry stand-in and FindFontFile.
#include "text/text_fixture.h"

using namespace texttest;

namespace {

struct InstalledFontsTest : TextUnit {};

TEST_F(InstalledFontsTest, RegistryNamesBecomeFacesWithStyleBits) {
    AddInstalled(u"Arial (TrueType)", u"arial.ttf");
    AddInstalled(u"Arial Bold (TrueType)", u"arialbd.ttf");
    AddInstalled(u"Arial Bold Italic (TrueType)", u"arialbi.TTF");
    AddInstalled(u"Cambria & Cambria Math (TrueType)", u"cambria.ttc");
    AddInstalled(u"Segoe Print Strikeout Underline (OpenType)", u"segoepr.otf");
    AddInstalled(u"Modern (All res)", u"modern.fon");             // no (TrueType)
    AddInstalled(u"Small Fonts (TrueType)", u"smalle.fon");       // bitmap file
    AddInstalled(u"Courier 10,12,15 (TrueType)", u"courier.pfb"); // other extension
    ScanInstalledFonts();
    struct Want {
        std::u16string face, file;
        uint8_t style;
    } want[] = {
        {u"Arial", u"arial.ttf", 0},
        {u"Arial", u"arialbd.ttf", FS_Bold},
        {u"Arial", u"arialbi.TTF", FS_Bold | FS_Italic},
        {u"Cambria", u"cambria.ttc", 0},
        {u"Cambria Math", u"cambria.ttc", 0},
        {u"Segoe Print", u"segoepr.otf", FS_Underline | FS_Strikeout},
    };
    const auto& t = InstalledFonts();
    ASSERT_EQ(std::size(want), t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(want[i].face, t[i].FaceName) << i;
        EXPECT_EQ(want[i].file, t[i].FileName) << i;
        EXPECT_EQ(want[i].style, t[i].Style) << i;
    }
}

TEST_F(InstalledFontsTest, MissingKeyLeavesTheTableEmptyAndLookupsFail) {
    AddInstalled(u"Arial (TrueType)", u"arial.ttf");
    ScanInstalledFonts();
    ASSERT_EQ(1u, InstalledFonts().size());
    velto::test::ResetRegistry();
    ScanInstalledFonts(); // rebuilt: cleared first
    EXPECT_TRUE(InstalledFonts().empty());
    std::u16string file = u"stale";
    uint8_t style = 9;
    EXPECT_EQ(0, FindFontFile(u"Arial", 0, file, style));
    EXPECT_EQ(u"", file);
}

// Start-up defers the scan: the first reader builds the table from the key
// as it is then.
TEST_F(InstalledFontsTest, DeferredScanRunsAtTheFirstReadAndOnlyThen) {
    AddInstalled(u"Arial (TrueType)", u"arial.ttf");
    ScanInstalledFonts();
    ScanInstalledFontsOnFirstUse();
    AddInstalled(u"Late (TrueType)", u"late.ttf");
    std::u16string file;
    uint8_t style = 0;
    EXPECT_EQ(1, FindFontFile(u"Late", 0, file, style));
    EXPECT_EQ(u"late.ttf", file);
    AddInstalled(u"Later (TrueType)", u"later.ttf");
    EXPECT_EQ(2u, InstalledFonts().size()); // scanned once, not again
}

TEST_F(InstalledFontsTest, FindFontFilePicksExactThenNearestStyle) {
    AddInstalled(u"Duo Bold (TrueType)", u"duob.ttf");
    AddInstalled(u"Duo Italic (TrueType)", u"duoi.ttf");
    AddInstalled(u"Trio (TrueType)", u"trio.ttf");
    AddInstalled(u"Trio Bold Italic (TrueType)", u"triobi.ttf");
    AddInstalled(u"Trio Bold (TrueType)", u"triob.ttf");
    AddInstalled(u"Trio (TrueType)", u"trio2.ttf"); // same name: the store keeps one value
    AddInstalled(u"Mono Italic (TrueType)", u"monoi.ttf");
    AddInstalled(u"Quad Bold Italic (TrueType)", u"quadbi.ttf");
    AddInstalled(u"Quad (TrueType)", u"quad0.ttf");
    AddInstalled(u"Quad & Quint (TrueType)", u"quad.ttf");
    ScanInstalledFonts();
    struct Case {
        std::u16string face;
        uint8_t style;
        int result;
        std::u16string file;
        uint8_t found;
    } cases[] = {
        {u"Duo", 0, 2, u"duob.ttf", FS_Bold}, // both one bit away: the first
        {u"Duo", FS_Italic, 1, u"duoi.ttf", FS_Italic},
        {u"Trio", FS_Bold, 1, u"triob.ttf", FS_Bold},
        // Nearest by the count of bold and italic bits, so a bold record is
        // as near to italic as an italic one would be.
        {u"Trio", FS_Italic, 2, u"triob.ttf", FS_Bold},
        {u"Quad", FS_Bold, 2, u"quad.ttf", 0}, // not exact: the last plain record wins
        {u"Quad", FS_Italic | FS_Bold, 1, u"quadbi.ttf", FS_Bold | FS_Italic},
        {u"Mono", FS_Bold | FS_Italic, 2, u"monoi.ttf", FS_Italic},
        {u"trio", 0, 0, u"", 0}, // face compared exactly
        {u"Nothing", 0, 0, u"", 0},
    };
    for (const Case& k : cases) {
        std::u16string file;
        uint8_t found = 0xFF;
        EXPECT_EQ(k.result, FindFontFile(k.face, k.style, file, found)) << os::ToUtf8(k.face);
        EXPECT_EQ(k.file, file) << os::ToUtf8(k.face);
        EXPECT_EQ(k.found, found) << os::ToUtf8(k.face);
    }
}

TEST(InstalledFontsKey, AnsweredFromFontconfigWhenTheMachineFileLacksIt) {
    velto::test::TempDir d;
    std::string plain = d.Path() + "/machine.reg", own = d.Path() + "/own.reg";
    PutFile(plain, "Windows Registry Editor Version 5.00\r\n");
    OsRegLoadFile(OS_HKEY_LOCAL_MACHINE, plain.c_str());
    ScanInstalledFonts();
    std::u16string file;
    uint8_t style = 0;
    EXPECT_EQ(1, FindFontFile(u"Open Sans", 0, file, style));
    EXPECT_NE(std::u16string::npos, file.find(u"OpenSans-Regular.ttf"));
    EXPECT_EQ(1, FindFontFile(u"Liberation Sans", FS_Bold | FS_Italic, file, style));
    EXPECT_NE(std::u16string::npos, file.find(u"LiberationSans-BoldItalic.ttf"));
    // A file that holds the key itself is taken as it is.
    PutFile(own, "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n"
                 "\"Only Face (TrueType)\"=\"only.ttf\"\r\n");
    OsRegLoadFile(OS_HKEY_LOCAL_MACHINE, own.c_str());
    ScanInstalledFonts();
    ASSERT_EQ(1u, InstalledFonts().size());
    EXPECT_EQ(u"Only Face", InstalledFonts()[0].FaceName);
    velto::test::ResetRegistry();
    ClearInstalledFonts();
}

} // namespace
