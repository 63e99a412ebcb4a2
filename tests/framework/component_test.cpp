// Component ownership and removal notifications; string lists.
#include <gtest/gtest.h>

#include <map>

#include "framework/component.h"
#include "framework/data_module.h"
#include "framework/exceptions.h"
#include "framework/strings.h"

namespace {

std::map<const void*, int>& Destroyed() {
    static std::map<const void*, int> d;
    return d;
}

class Counted : public TComponent {
public:
    using TComponent::TComponent;
    ~Counted() override { ++Destroyed()[this]; }
    std::vector<TComponent*> removed;
    TComponent* watched = nullptr;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == TOperation::opRemove) {
            removed.push_back(c);
            if (c == watched) watched = nullptr;
        }
    }
};

TEST(Components, FreeingAnOwnerFreesEveryOwnedComponentExactlyOnce) {
    Destroyed().clear();
    auto* root = new Counted(nullptr);
    auto* a = new Counted(root);
    auto* b = new Counted(root);
    auto* a1 = new Counted(a);
    auto* a2 = new Counted(a);
    const void* ids[] = {a, b, a1, a2};
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(a->ComponentCount(), 2);
    EXPECT_EQ(a1->Owner(), a);
    delete root;
    for (const void* id : ids) EXPECT_EQ(Destroyed()[id], 1);
    EXPECT_EQ(Destroyed().size(), 5u);
}

TEST(Components, AComponentFreedByHandLeavesItsOwnersList) {
    Destroyed().clear();
    Counted root(nullptr);
    auto* a = new Counted(&root);
    auto* b = new Counted(&root);
    delete a;
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), b);
    EXPECT_EQ(b->ComponentIndex(), 0);
}

TEST(Components, RemovingAComponentNotifiesItsOwnerSiblingsAndWatchers) {
    Counted root(nullptr);
    auto* menu = new Counted(&root);
    auto* user = new Counted(&root);
    Counted outsider(nullptr);
    outsider.watched = menu;
    menu->FreeNotification(&outsider);
    user->watched = menu;
    delete menu;
    EXPECT_EQ(outsider.watched, nullptr) << "the free notification arrived";
    EXPECT_EQ(user->watched, nullptr) << "siblings hear through their owner";
    EXPECT_EQ(root.removed.size(), 1u);
    // After RemoveFreeNotification nothing arrives any more.
    auto* other = new Counted(nullptr);
    other->FreeNotification(&outsider);
    other->RemoveFreeNotification(&outsider);
    outsider.removed.clear();
    delete other;
    EXPECT_TRUE(outsider.removed.empty());
}

TEST(Components, WatcherFreedFirstIsNotNotifiedButTheOthersAre) {
    auto* watched = new Counted(nullptr);
    auto* gone = new Counted(nullptr);
    Counted stays(nullptr);
    watched->FreeNotification(gone);
    watched->FreeNotification(&stays);
    delete gone; // forgets its registration on the way out (the sanitizer build sees any use after)
    delete watched;
    ASSERT_EQ(stays.removed.size(), 1u);
    EXPECT_EQ(stays.removed[0], watched);
}

TEST(Components, InsertComponentMovesOwnershipAndFindComponentIgnoresCase) {
    Counted a(nullptr), b(nullptr);
    auto* c = new Counted(&a);
    c->Name = u"SynthPanel";
    b.InsertComponent(c);
    EXPECT_EQ(a.ComponentCount(), 0);
    EXPECT_EQ(b.FindComponent(u"synthpanel"), c);
    EXPECT_EQ(b.FindComponent(u"Other"), nullptr);
    b.RemoveComponent(c);
    EXPECT_EQ(c->Owner(), nullptr);
    delete c;
}

TEST(Components, DataModuleAnnouncesCreationAndDestruction) {
    int created = 0, destroyed = 0;
    auto* dm = new TDataModule(nullptr);
    dm->OnCreate = [&](TObject*) { ++created; };
    dm->OnDestroy = [&](TObject*) { ++destroyed; };
    auto* owned = new Counted(dm);
    Destroyed().clear();
    dm->DoCreate();
    delete dm;
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Destroyed()[owned], 1);
}

TEST(StringLists, SortedListHonoursTheDuplicatesMode) {
    struct Case {
        TDuplicates mode;
        int count;
        bool throws;
    };
    for (Case c : {Case{TDuplicates::dupIgnore, 2, false}, Case{TDuplicates::dupAccept, 3, false},
                   Case{TDuplicates::dupError, 2, true}}) {
        TStringList l;
        l.Duplicates = c.mode;
        l.SetSorted(true);
        l.Add(u"beta");
        l.Add(u"Alpha");
        if (c.throws)
            EXPECT_THROW(l.Add(u"BETA"), EStringListError);
        else
            l.Add(u"BETA");
        EXPECT_EQ(l.Count(), c.count);
        EXPECT_EQ(l.Get(0), u"Alpha");
        EXPECT_EQ(l.IndexOf(u"ALPHA"), 0);
        EXPECT_THROW(l.Insert(0, u"x"), EStringListError) << "sorted lists refuse positional inserts";
    }
}

TEST(StringLists, TextSplitsAtEveryLineBreakAndJoinsWithCrLf) {
    TStringList l;
    l.SetText(u"one\r\ntwo\nthree\rfour");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Get(3), u"four");
    EXPECT_EQ(l.Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n");
    EXPECT_THROW(l.Get(4), EStringListError);
    EXPECT_THROW(l.Delete(-1), EStringListError);
}

TEST(StringLists, ValuesAndObjectsAndOneChangePerUpdate) {
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    l.BeginUpdate();
    l.SetValues(u"Main PPI", u"120");
    l.SetValues(u"Cursors PPI", u"96");
    l.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(l.Values(u"main ppi"), u"120");
    l.SetValues(u"Main PPI", u"");
    EXPECT_EQ(l.Count(), 1);
    TStringList other;
    other.Assign(&l);
    EXPECT_EQ(other.Text(), l.Text());
    int tag = 0;
    other.PutObject(0, reinterpret_cast<TObject*>(&tag));
    EXPECT_EQ(other.IndexOfObject(reinterpret_cast<TObject*>(&tag)), 0);
}

} // namespace
