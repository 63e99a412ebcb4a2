// The plug-in base class on its own: handshake undo on a failed
// construction, progress text, host menu tails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "plug/host_menu.h"
#include "plug/native_plug.h"
#include "plug/plug_helper.h"
#include "plug/progress.h"
#include "support/plug_fixture.h"

namespace {

using velto::test::HostCall;
using velto::test::PlugFixture;
using velto::test::RecordingHost;

// A minimal complete plug-in over the base class.
class TBarePlug : public TNativeVeltoPlug {
public:
    TBarePlug(THostLink* host, VpWord tag, bool failLate = false) : TNativeVeltoPlug(host, tag) {
        if (failLate) throw std::runtime_error("derived construction failed");
    }
    void TransferState(IStream*, bool) override {}
    void NameOf(int32_t, int32_t, int32_t, char*) override {}
    int32_t AccessParam(int32_t, int32_t value, int32_t) override { return value; }
    void ProcessBlock(const float*, float*, int32_t) override {}
};

using BasePlug = PlugFixture;

TEST_F(BasePlug, FailedDerivedConstructionLeavesNothingRegistered) {
    RecordingHost host;
    auto* first = new TBarePlug(host.Link(), 1);
    EXPECT_THROW(new TBarePlug(host.Link(), 2, true), std::runtime_error);
    ASSERT_EQ(1, PlugHelper()->Instances.Count);
    EXPECT_EQ(first, PlugHelper()->Instance(0));
    EXPECT_EQ(first, ProgressReporter());
    first->Binary()->Table->Discard(first->Binary());
    EXPECT_EQ(0, PlugHelper()->Instances.Count);
    EXPECT_EQ(nullptr, ProgressReporter());
}

TEST_F(BasePlug, HostWithoutRequestIsRefusedBeforeAnyRegistration) {
    THostLinkTable table{};
    THostLink link{&table, 0, 0, 0};
    EXPECT_THROW(TBarePlug(&link, 1), std::invalid_argument);
    EXPECT_THROW(TBarePlug(nullptr, 1), std::invalid_argument);
    EXPECT_EQ(0, PlugHelper()->Instances.Count);
}

TEST_F(BasePlug, ProgressLetterFollowsClampedPositionOverTotal) {
    RecordingHost host;
    auto* plug = new TBarePlug(host.Link(), 1);
    SetProgressCaption(u"Saving");
    struct Case {
        int32_t position, total;
        const char* text;
    } cases[] = {{5, 10, "^.kSaving"},
                 {30, 10, "^.uSaving"},
                 {-3, 10, "^.aSaving"},
                 {7, 0, "Saving"},
                 {0, -1, "Saving"},
                 {10, 10, "^.uSaving"},
                 {1, 3, "^.gSaving"},
                 // the product needs 64 bits
                 {2000000000, 2100000000, "^.tSaving"}};
    for (const auto& c : cases) {
        host.calls.clear();
        ReportProgress(c.position, c.total);
        ASSERT_EQ(1u, host.StatusTexts().size()) << c.position << "/" << c.total;
        EXPECT_EQ(c.text, host.StatusTexts()[0]) << c.position << "/" << c.total;
    }
    SetProgressCaption(u"");
    plug->Binary()->Table->Discard(plug->Binary());
    host.calls.clear();
    ReportProgress(1, 2); // no reporter left: nothing is sent
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BasePlug, DiscardRepointsProgressReporterToFirstRemaining) {
    RecordingHost h1, h2;
    auto* a = new TBarePlug(h1.Link(), 1);
    auto* b = new TBarePlug(h2.Link(), 2);
    EXPECT_EQ(b, ProgressReporter());
    a->Binary()->Table->Discard(a->Binary());
    EXPECT_EQ(b, ProgressReporter());
    b->Binary()->Table->Discard(b->Binary());
    EXPECT_EQ(nullptr, ProgressReporter());
}

// A menu of plain entries for AppendHostMenu.
struct FakeMenu : IHostMenuTarget {
    struct Item {
        std::u16string caption;
        intptr_t tag;
        bool checked, enabled, visible;
    };
    std::vector<Item> items;
    int32_t ItemCount() const override { return int32_t(items.size()); }
    bool IsSeparator(int32_t i) const override { return items[size_t(i)].caption == u"-"; }
    void SetItemVisible(int32_t i, bool v) override { items[size_t(i)].visible = v; }
    void DeleteItem(int32_t i) override { items.erase(items.begin() + i); }
    void AddItem(const std::u16string& c, intptr_t tag, bool checked, bool enabled, TMenuClickHandler) override {
        items.push_back({c, tag, checked, enabled, true});
    }
};

TEST_F(BasePlug, HostMenuTailIsRebuiltAfterHiddenSeparator) {
    RecordingHost host;
    host.menu = {{"One", 0}, {"Two", HME_CHECKED}, {"Three", HME_DISABLED | 0x100}};
    auto* plug = new TBarePlug(host.Link(), 1);
    FakeMenu menu;
    menu.items = {{u"&Reset", 0, false, true, true}, {u"-", 0, false, true, true}};
    for (int round = 0; round < 2; ++round) {
        host.calls.clear();
        AppendHostMenu(plug, menu, 3, {}, 2);
        ASSERT_EQ(5u, menu.items.size()) << "round " << round;
        EXPECT_FALSE(menu.items[1].visible);
        EXPECT_EQ(u"One", menu.items[2].caption);
        EXPECT_EQ(0, menu.items[2].tag);
        EXPECT_TRUE(menu.items[3].checked);
        EXPECT_TRUE(menu.items[3].enabled);
        EXPECT_FALSE(menu.items[4].enabled);
        EXPECT_FALSE(menu.items[4].checked);
        EXPECT_EQ(2, menu.items[4].tag);
        ASSERT_EQ(4, host.Count(HM_MENU_ENTRY));
        for (const auto& c : host.calls) EXPECT_EQ(3, c.index);
    }
    plug->Binary()->Table->Discard(plug->Binary());
}

TEST_F(BasePlug, HostMenuWithoutEntriesLeavesFixedPartSeparatorHidden) {
    RecordingHost host;
    auto* plug = new TBarePlug(host.Link(), 1);
    FakeMenu menu;
    menu.items = {{u"&Reset", 0, false, true, true}, {u"-", 0, false, true, true}, {u"old", 0, false, true, true}};
    AppendHostMenu(plug, menu, 0, {}, 2);
    ASSERT_EQ(2u, menu.items.size());
    EXPECT_FALSE(menu.items[1].visible);
    plug->Binary()->Table->Discard(plug->Binary());
}

TEST_F(BasePlug, HostMenuStopsAtCapWhenHostNeverAnswersZero) {
    RecordingHost host;
    host.endlessMenu = true;
    auto* plug = new TBarePlug(host.Link(), 1);
    FakeMenu menu;
    AppendHostMenu(plug, menu, 0, {}, 0);
    EXPECT_EQ(size_t(kHostMenuEntryCap), menu.items.size());
    plug->Binary()->Table->Discard(plug->Binary());
}

TEST_F(BasePlug, HostMenuNullAndInvalidCaptionsDoNotThrow) {
    RecordingHost host;
    host.menu = {{"<null>", 0}, {"bad \xC3\x28 text", 0}};
    auto* plug = new TBarePlug(host.Link(), 1);
    FakeMenu menu;
    AppendHostMenu(plug, menu, 0, {}, 0);
    ASSERT_EQ(2u, menu.items.size());
    EXPECT_EQ(u"", menu.items[0].caption);
    EXPECT_EQ(u"bad \uFFFD( text", menu.items[1].caption);
    plug->Binary()->Table->Discard(plug->Binary());
}

TEST_F(BasePlug, IdleGoesToFirstLiveInstance) {
    RecordingHost h1, h2;
    auto* a = new TBarePlug(h1.Link(), 1);
    auto* b = new TBarePlug(h2.Link(), 2);
    ForwardIdle();
    EXPECT_EQ(1, h1.Count(HM_IDLE));
    EXPECT_EQ(0, h2.Count(HM_IDLE));
    a->Binary()->Table->Discard(a->Binary());
    ForwardIdle();
    EXPECT_EQ(1, h2.Count(HM_IDLE));
    b->Binary()->Table->Discard(b->Binary());
    ForwardIdle(); // no instance: nothing, no crash
}

} // namespace
