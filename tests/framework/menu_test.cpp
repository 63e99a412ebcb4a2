// Menu items and popup menus.
#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/menu.h"

namespace {

TEST(Menus, HotkeysComeFromTheFirstSingleAmpersand) {
    struct Case {
        const char16_t* caption;
        const char16_t* plain;
        char16_t key;
    };
    const Case cases[] = {
        {u"&Reset", u"Reset", u'R'},    {u"Save && &quit", u"Save & quit", u'Q'}, {u"No key", u"No key", 0},
        {u"Trailing&", u"Trailing", 0}, {u"&&Literal", u"&Literal", 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(StripHotkey(c.caption), c.plain) << std::string(c.plain, c.plain + 3);
        EXPECT_EQ(GetHotkey(c.caption), c.key);
    }
}

TEST(Menus, ItemTreeFreesItsChildrenOnceWhicheverOwnerGoesFirst) {
    TComponent form(nullptr);
    TPopupMenu* menu = new TPopupMenu(&form);
    auto* reset = new TMenuItem(&form);
    reset->SetCaption(u"&Reset");
    auto* sub = new TMenuItem(&form);
    sub->SetCaption(u"Host");
    auto* leaf = new TMenuItem(&form);
    menu->Items()->Add(reset);
    menu->Items()->Add(sub);
    sub->Add(leaf);
    EXPECT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(leaf->Parent(), sub);
    EXPECT_EQ(menu->Items()->Find(u"reset"), reset);
    EXPECT_THROW(sub->Add(leaf), EMenuError);
    EXPECT_THROW(leaf->Add(sub), EMenuError) << "an item cannot hold its parent";
    delete sub; // frees leaf too, and both leave the form's list
    EXPECT_EQ(menu->Items()->Count(), 1);
    EXPECT_EQ(form.ComponentCount(), 2); // the menu and reset
    delete menu;                         // its items go with it and leave the form's list (no second free later)
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(Menus, RadioItemsOfAGroupCheckExclusivelyAndAutoCheckClicks) {
    TMenuItem root(nullptr);
    TMenuItem* items[3];
    for (auto*& i : items) {
        i = new TMenuItem(nullptr);
        i->SetRadioItem(true);
        i->SetGroupIndex(1);
        i->AutoCheck = true;
        root.Add(i);
    }
    auto* other = new TMenuItem(nullptr);
    other->SetRadioItem(true);
    other->SetGroupIndex(2);
    other->SetChecked(true);
    root.Add(other);
    int clicks = 0;
    items[1]->OnClick = [&](TObject* s) {
        EXPECT_EQ(s, items[1]);
        ++clicks;
    };
    items[0]->SetChecked(true);
    items[1]->Click();
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_TRUE(other->Checked()) << "another group is left alone";
    EXPECT_EQ(clicks, 1);
    items[1]->SetEnabled(false);
    items[1]->Click();
    EXPECT_EQ(clicks, 1) << "a disabled item does not click";
    items[2]->SetDefault(true);
    items[0]->SetDefault(true);
    EXPECT_FALSE(items[2]->Default());
}

TEST(Menus, ChangesAreReportedUpTheTreeOnlyWhenSomethingChanges) {
    TMenuItem root(nullptr);
    auto* a = new TMenuItem(nullptr);
    root.Add(a);
    std::vector<TMenuItem*> changed;
    root.OnChange = [&](TMenuItem* s) { changed.push_back(s); };
    a->SetCaption(u"One");
    a->SetCaption(u"One");
    a->SetChecked(false);
    EXPECT_EQ(changed, (std::vector<TMenuItem*>{a}));
}

TEST(Menus, PopupRunsOnPopupThenTheInstalledProcAndTheOpenQueryAnswers) {
    TPopupMenu menu(nullptr);
    std::vector<std::string> order;
    menu.OnPopup = [&](TObject*) { order.push_back("popup"); };
    bool open = false;
    SetPopupMenuOpenQuery([&] { return open; });
    TPopupMenu::SetPopupProc([&](TPopupMenu* m, int32_t x, int32_t y) {
        order.push_back("show");
        open = true;
        EXPECT_TRUE(IsPopupMenuOpen());
        EXPECT_EQ(m->PopupPoint, (TPoint{x, y}));
        open = false;
    });
    menu.Popup(10, 20);
    EXPECT_EQ(order, (std::vector<std::string>{"popup", "show"}));
    EXPECT_FALSE(IsPopupMenuOpen());
    TPopupMenu::SetPopupProc(nullptr);
    SetPopupMenuOpenQuery(nullptr);
    EXPECT_FALSE(IsPopupMenuOpen()) << "no query installed: no menu is open";
}

} // namespace

namespace {

TEST(MenuShortcuts, ShortcutsReadAsTextWithModifiersInOrder) {
    struct Case {
        TShortCut sc;
        const char16_t* text;
    };
    const Case cases[] = {
        {ShortCut('R', ssCtrl), u"Ctrl+R"},
        {ShortCut('R', ssCtrl | ssShift), u"Ctrl+Shift+R"},
        {ShortCut(0x73, ssAlt), u"Alt+F4"},
        {ShortCut(0x2E, 0), u"Del"},
        {ShortCut(0x0D, ssShift), u"Shift+Enter"},
        {scNone, u""},
        {ShortCut(0x5B, 0), u""}, // a key without a name
    };
    for (auto& c : cases) EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(ShortCut(0x1FF, ssCtrl), scNone) << "not a virtual key";
}

} // namespace
