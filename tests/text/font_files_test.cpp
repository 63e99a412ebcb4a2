// Font folders and font file resolution.
#include "text/text_fixture.h"

using namespace texttest;

namespace {

struct FontFilesTest : TextUnit {
    std::u16string sys, art;
    void SetUp() override {
        TextUnit::SetUp();
        sys = Dir() + u"sys/";
        art = Dir() + u"art/Artwork/Fonts/";
        PutFile(os::ToUtf8(sys + u"tahoma.ttf"));
        PutFile(os::ToUtf8(sys + u"both.cvfont"));
        PutFile(os::ToUtf8(art + u"both.cvfont"));
        PutFile(os::ToUtf8(art + u"CVGlyphsEx.cvfont"));
        AddFontFolder(Dir() + u"sys"); // delimiter added
        AddFontFolder(art);
    }
};

TEST_F(FontFilesTest, FoldersEndInTheDelimiter) {
    ASSERT_EQ(2u, FontFolders().size());
    EXPECT_EQ(sys, FontFolders()[0]);
    EXPECT_EQ(art, FontFolders()[1]);
}

TEST_F(FontFilesTest, NamesResolveToTheFirstFolderHoldingThemElseTheSystemFolder) {
    struct Case {
        std::u16string name, path;
    } cases[] = {
        {u"", u""},
        {u"tahoma", sys + u"tahoma.ttf"},                                     // ".ttf" added, system folder
        {u"CVGlyphsEx.cvfont", art + u"CVGlyphsEx.cvfont"},                   // only the artwork folder has it
        {u"both.cvfont", sys + u"both.cvfont"},                               // the first folder wins when it has it
        {u"nowhere", sys + u"nowhere.ttf"},                                   // not found: first folder + name
        {Dir() + u"elsewhere/CVGlyphsEx.cvfont", art + u"CVGlyphsEx.cvfont"}, // folder searched by name
        {Dir() + u"elsewhere/gone.otf", sys + u"gone.otf"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.path, ResolveFontFile(k.name)) << os::ToUtf8(k.name);
    // An existing file with a folder is kept as it is.
    PutFile(os::ToUtf8(Dir() + u"own/face.otf"));
    EXPECT_EQ(Dir() + u"own/face.otf", ResolveFontFile(Dir() + u"own/face.otf"));
}

TEST_F(FontFilesTest, ArtworkFolderFromSharedDllsElseTheCompanionsFolder) {
    ClearFontFolders();
    velto::test::SetRegString(OS_HKEY_LOCAL_MACHINE, velto::test::kPathsKey, u"Shared DLLs", u"/opt/shared");
    setenv("VELTO_FONTS_DIR", "/fonts/here", 1);
    SetupFontFolders(u"/lib/fontcache/");
    unsetenv("VELTO_FONTS_DIR");
    ASSERT_EQ(2u, FontFolders().size());
    EXPECT_EQ(u"/fonts/here/", FontFolders()[0]);
    EXPECT_EQ(u"/opt/shared/Artwork/Fonts/", FontFolders()[1]);
    SetupFontFolders(u"/other/"); // once
    EXPECT_EQ(2u, FontFolders().size());

    // The user's value comes first.
    ClearFontFolders();
    velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"/home/u/shared/");
    SetupFontFolders(u"/lib/fontcache/");
    EXPECT_EQ(u"/home/u/shared/Artwork/Fonts/", FontFolders()[1]);

    // No value: the companion's folder, never a relative path.
    ClearFontFolders();
    velto::test::ResetRegistry();
    SetupFontFolders(u"/lib/fontcache/");
    EXPECT_EQ(u"/lib/fontcache/Artwork/Fonts/", FontFolders()[1]);
    ClearFontFolders();
    SetupFontFolders(u"");
    ASSERT_FALSE(FontFolders()[1].empty());
    EXPECT_EQ(u'/', FontFolders()[1][0]);
}

} // namespace
