// The validator's editor checks: the plug-in's editor shown in host windows
// on the desktop and driven by injected input on virtual time, through the
// contract only (PM_EDITOR, PM_SNAPSHOT, AccessParam, the host object).
//
// The switch's place comes from the panel's size (its layout at 96 PPI
// scaled to whatever resolution the editor took).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "editor_host.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "validate.h"

#if defined(__linux__)
// Present when a sanitizer owns the heap (its count then is the one to read).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
#endif

namespace {

// Reports a failed test by throwing, so the statements after it in the check do not run and
// unwinding still takes the Rig down through its destructor.
[[noreturn]] void Fail(const std::string& why) { throw CheckFailed(why); }
std::string Num(long long v) { return std::to_string(v); }

// One check's world: virtual time from before the library loads, one host
// object, host windows that are destroyed with the rig.
// The host's windows parent the plug-in's editor and one loop serves both:
// a window system per module cannot show one module's panel in another's
// window.
CheckContext& NeedsProcessWideWindows(CheckContext& c) {
    // Runs while Rig's first member is initialised, so a missing window-system feature ends the
    // check before the clock is switched or the library loads. It counts as skipped, not as
    // failed.
    if (!(OsWindowSystemFeatures() & OS_WSF_PROCESS_WIDE))
        throw CheckSkipped(std::string("needs ") + OsWindowSystemFeatureName(OS_WSF_PROCESS_WIDE));
    return c;
}

// The order of the members matters: they are built from ctx down to plugs and destroyed the other
// way round, so instances go before the host they call and the library whose code they run.
struct Rig {
    // The comma expression switches to the test clock at 0 and then yields the plug-in's path, so
    // code that runs while the library loads already meets the test clock.
    explicit Rig(CheckContext& c) : ctx(NeedsProcessWideWindows(c)), library((OsUseTestClock(true, 0), c.plugin)) {}
    // Instances go first, while their host windows still exist. Windows that a check destroyed
    // itself are passed over, and the last pump runs while the host object and the library are
    // still there.
    ~Rig() {
        plugs.clear();
        for (OsHWND w : windows)
            if (OsIsWindow(w)) OsDestroyWindow(w);
        PumpHostMessages();
    }
    // Instances sit behind unique_ptr, so a reference returned here stays good when a later call
    // makes plugs grow; EditorHints holds two at once.
    HostedPlug& Make() {
        ctx.Step("CreatePlugInstance");
        plugs.push_back(std::make_unique<HostedPlug>(library, host));
        return *plugs.back();
    }
    OsHWND Window(int32_t x, int32_t y) {
        OsHWND w = CreateHostWindow(x, y, 170, 55, u"velto-host validate");
        windows.push_back(w);
        return w;
    }
    void Show(HostedPlug& p, OsHWND window, const std::string& what) {
        ctx.Step("PM_EDITOR " + what);
        p.ShowIn(window);
        // A plug-in without an editor answers the first PM_EDITOR with no window.
        if (window && !p.EditorWindow() && !shownOnce) throw CheckSkipped("the plug-in shows no editor");
        // From here on a missing editor window no longer skips the check; ExpectShownIn and
        // ExpectHidden treat it as a failure.
        shownOnce = true;
        // The editor takes a size that depends on its resolution, and the checks click at points
        // of the host's client area, so the host window has to be as large as the panel.
        if (window) FitHostWindow(window, p.EditorWindow());
        PumpHostMessages();
    }
    // EditorHost::Record collects faults during callbacks, where an exception would have to cross
    // the plug-in's own frames. They are turned into a failure here, after the calls have
    // returned, and the first one is reported.
    void NoFaults(const std::string& when) {
        if (!host.faults.empty()) Fail(host.faults.front() + " (" + when + ")");
    }

    CheckContext& ctx;
    PluginLibrary library;
    EditorHost host;
    std::vector<OsHWND> windows;
    std::vector<std::unique_ptr<HostedPlug>> plugs;
    bool shownOnce = false;
};

OsSize SizeOf(OsHWND w) {
    OsRect r{};
    OsGetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// A point of the editor's 96-PPI layout in the host window's client.
OsPoint Scaled(HostedPlug& p, int32_t x, int32_t y) {
    // Multiplies before dividing to lose less in integers: in a 340 x 110 panel the layout point
    // (30, 20) becomes (30 * 340 / 170, 20 * 110 / 55) = (60, 40). The panel's window must exist,
    // but it may be hidden.
    const OsSize s = SizeOf(p.EditorWindow());
    return {x * s.cx / 170, y * s.cy / 55};
}
constexpr OsPoint kOffCell{30, 20}, kOnCell{30, 36}, kPlate{150, 45};

// Injected moves take screen coordinates, hence the conversion. The point may lie outside the
// window: the checks use (-50, 100) to take the pointer off the editor.
void MoveTo(OsHWND host, OsPoint client) {
    OsClientToScreen(host, &client);
    OsInjectMouseMove(client.x, client.y);
    PumpHostMessages();
}
// MoveTo pumps before the button goes down, so the editor has seen the pointer arrive when the
// press and the release are delivered.
void Click(OsHWND host, OsPoint client) {
    MoveTo(host, client);
    OsInjectMouseButton(0, true);
    OsInjectMouseButton(0, false);
    PumpHostMessages();
}

void ExpectShownIn(HostedPlug& p, OsHWND window, const std::string& where) {
    const OsHWND e = p.EditorWindow();
    if (!e || !OsIsWindow(e)) Fail("EditorWindow is no window after showing " + where);
    if (OsGetParent(e) != window) Fail("the editor's panel is not a child of " + where);
    if (!OsIsWindowVisible(e)) Fail("the editor's panel is not visible in " + where);
}

// Hiding must keep the panel's window alive but take it out of the host windows. A direct child
// and a deeper descendant both count as staying, and hosts that are already destroyed are passed
// over.
void ExpectHidden(HostedPlug& p, const std::vector<OsHWND>& hosts, const std::string& when) {
    const OsHWND e = p.EditorWindow();
    if (!e || !OsIsWindow(e)) Fail("EditorWindow is no window " + when);
    for (OsHWND h : hosts)
        if (OsIsWindow(h) && (OsGetParent(e) == h || OsIsChild(h, e))) Fail("the panel stays in a host window " + when);
    if (OsIsWindowVisible(e)) Fail("the panel is still visible " + when);
}

// Rows of 3-byte pixels the plug-in wrote, inside a buffer with guard bytes
// on both sides.
struct ShotBuffer {
    // A write that strays up to 64 bytes before or after the pixels lands in the vector's own
    // memory, where it can be found afterwards instead of damaging the heap.
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kFill = 0xA5;
    explicit ShotBuffer(size_t bytes) : data(bytes + 2 * kGuard, kFill) {}
    uint8_t* Pixels() { return data.data() + kGuard; }
    // The first index (from the pixels' start, may be negative) of a byte
    // the plug-in changed outside [0, allowed), or none.
    bool TouchedOutside(size_t allowed) const {
        // With allowed 0 the whole buffer counts as outside, which is how the checks ask whether
        // anything was written at all. With allowed 15000 the bytes 64 to 15063 are exempt.
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] != kFill && (i < kGuard || i >= kGuard + allowed)) return true;
        return false;
    }
    bool TouchedInside(size_t allowed) const {
        // A written byte equal to kFill looks untouched, so this relies on the panel not being
        // that value throughout.
        for (size_t i = kGuard; i < kGuard + allowed && i < data.size(); ++i)
            if (data[i] != kFill) return true;
        return false;
    }
    std::vector<uint8_t> data;
};

TEditorSnapshot Record(ShotBuffer* b, int32_t w, int32_t h) {
    TEditorSnapshot s{};
    s.PixelBuffer = b ? reinterpret_cast<VpWord>(b->Pixels()) : 0;
    s.BufferWidth = w;
    s.BufferHeight = h;
    return s;
}

// The editor's pixels as the plug-in renders them for the host (top row first, RGB).
std::vector<uint8_t> Snapshot(Rig& rig, HostedPlug& p, const std::string& when) {
    // The editor must have been shown before, since the buffer is cut to its window: 170 x 55
    // pixels take 28050 bytes, in rows packed without padding.
    const OsSize s = SizeOf(p.EditorWindow());
    ShotBuffer b(size_t(s.cx) * size_t(s.cy) * 3);
    TEditorSnapshot shot = Record(&b, s.cx, s.cy);
    rig.ctx.Step("PM_SNAPSHOT " + when);
    p.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
    if (shot.ShownWidth != s.cx || shot.ShownHeight != s.cy)
        Fail("a snapshot " + when + " shows " + Num(shot.ShownWidth) + "x" + Num(shot.ShownHeight) + ", not " +
             Num(s.cx) + "x" + Num(s.cy));
    const size_t bytes = size_t(s.cx) * size_t(s.cy) * 3;
    if (!b.TouchedInside(bytes)) Fail("a snapshot " + when + " reports its size but drew nothing");
    if (b.TouchedOutside(bytes)) Fail("a snapshot " + when + " wrote outside its rows");
    return {b.Pixels(), b.Pixels() + bytes};
}

// ---- Checks ----

void EditorWindows(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    if (p.O()->EditorWindow != 0) Fail("EditorWindow of a new object is not 0");
    const OsHWND a = rig.Window(0, 0), b = rig.Window(300, 0);
    // The second round starts from the hidden state the first one left, so the panel is also shown
    // again after hiding, not just moved from A to B.
    for (int round = 0; round < 2; ++round) {
        rig.Show(p, a, "in window A");
        ExpectShownIn(p, a, "window A");
        const OsHWND panel = p.EditorWindow();
        rig.Show(p, b, "in window B");
        ExpectShownIn(p, b, "window B");
        if (OsGetWindow(a, OS_GW_CHILD)) Fail("window A keeps a child after the editor moved to B");
        rig.Show(p, nullptr, "without a window");
        ExpectHidden(p, {a, b}, "after hiding");
        if (p.EditorWindow() != panel) Fail("hiding changed EditorWindow: it names the panel's window");
    }
    rig.NoFaults("showing and hiding");
}

// Both handles are non-null but name no window. The plug-in has to hide its panel as it does for
// null and stay usable, so each case starts from an editor shown in A and ends by showing it there
// again.
void EditorNotAWindow(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    const OsHWND a = rig.Window(0, 0);
    const OsHWND gone = CreateHostWindow(300, 0, 170, 55, u"gone");
    OsDestroyWindow(gone);
    struct Bogus {
        const char* what;
        OsHWND handle;
    } cases[] = {{"a destroyed window", gone}, {"a handle that was never a window", reinterpret_cast<OsHWND>(0x5A5A0)}};
    for (const auto& c : cases) {
        rig.Show(p, a, "in window A");
        // Parks the pointer off the switch, so that the later move onto the Off cell is a fresh
        // hover, one that would post a hint if tracking still ran.
        MoveTo(a, Scaled(p, kPlate.x, kPlate.y));
        rig.Show(p, c.handle, std::string("with ") + c.what);
        ExpectHidden(p, {a}, std::string("after PM_EDITOR with ") + c.what);
        // Not counted as shown: the hint tracker stopped with the last editor.
        rig.host.events.clear();
        MoveTo(a, Scaled(p, kOffCell.x, kOffCell.y));
        WaitVirtual(200);
        for (const auto& e : rig.host.events)
            if (e.kind == HostEvent::Hint) Fail(std::string("a hint arrived after PM_EDITOR with ") + c.what);
        rig.Show(p, a, "in window A again");
        ExpectShownIn(p, a, std::string("window A after ") + c.what);
    }
    rig.NoFaults("PM_EDITOR with handles that are no windows");
}

void EditorHostWindowDestroyed(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    const OsHWND a = rig.Window(0, 0), b = rig.Window(300, 0);
    rig.Show(p, a, "in window A");
    ctx.Step("the host destroys window A with the editor in it");
    OsDestroyWindow(a);
    // Lets timers and posted messages left over from the lost window run before the next
    // PM_EDITOR.
    WaitVirtual(100);
    rig.Show(p, nullptr, "after window A was destroyed");
    if (!OsIsWindow(p.EditorWindow())) Fail("EditorWindow is no window after the host destroyed its window");
    rig.Show(p, b, "in window B after window A was destroyed");
    ExpectShownIn(p, b, "window B after window A was destroyed");
    Snapshot(rig, p, "in window B after window A was destroyed");
    rig.host.events.clear();
    Click(b, Scaled(p, kOffCell.x, kOffCell.y));
    // A new instance starts at 1, which EditorClick tests, so reading 0 shows that the click
    // reached the switch in window B.
    if (p.Param(0, 0, PF_GET) != 0) Fail("a click on Off in window B did not turn the switch off");
    rig.NoFaults("after the host destroyed its window");
}

void EditorSnapshot(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    {
        ShotBuffer early(170 * 55 * 3);
        TEditorSnapshot s = Record(&early, 170, 55);
        ctx.Step("PM_SNAPSHOT before any PM_EDITOR");
        p.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&s));
        if (s.ShownWidth || s.ShownHeight || early.TouchedOutside(0))
            Fail("a snapshot before the editor exists changed the record or the buffer");
    }
    const OsHWND a = rig.Window(0, 0);
    rig.Show(p, a, "in window A");
    MoveTo(a, {-50, 100}); // the pointer away: nothing highlighted
    WaitVirtual(500);
    const OsSize size = SizeOf(p.EditorWindow());
    const int32_t w = size.cx, h = size.cy;

    ctx.Step("PM_SNAPSHOT with a null record");
    // There is no record to look at afterwards; the case passes when the call returns.
    p.Message(PM_SNAPSHOT, 0, 0);

    // Requests that must draw nothing. The buffer has the editor's full size whatever bw and bh
    // say, so a plug-in that ignores a bad value writes where TouchedOutside can see it.
    struct Hostile {
        const char* what;
        bool buffer;
        int32_t bw, bh, shownBefore;
    } cases[] = {
        {"a null pixel buffer", false, w, h, 0},   {"a negative width", true, -w, h, 0},
        {"a negative height", true, w, -h, 0},     {"a zero size", true, 0, 0, 0},
        {"ShownWidth already set", true, w, h, 7},
    };
    for (const auto& c : cases) {
        ShotBuffer b(size_t(w) * size_t(h) * 3);
        TEditorSnapshot s = Record(c.buffer ? &b : nullptr, c.bw, c.bh);
        s.ShownWidth = c.shownBefore;
        ctx.Step(std::string("PM_SNAPSHOT with ") + c.what);
        p.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&s));
        if (b.TouchedOutside(0)) Fail(std::string("a snapshot with ") + c.what + " wrote pixels");
        // The condition has two halves: with a preset width of 7 the record must still hold 7 and
        // 0, and in the other cases both fields must have stayed 0.
        if (c.shownBefore ? s.ShownWidth != c.shownBefore || s.ShownHeight != 0 : s.ShownWidth || s.ShownHeight)
            Fail(std::string("a snapshot with ") + c.what + " reported " + Num(s.ShownWidth) + "x" +
                 Num(s.ShownHeight));
    }

    // Smaller than the editor: cut to the buffer, nothing past its rows.
    const int32_t bw = std::max(1, w * 100 / 170), bh = std::max(1, h - 5);
    // For a 170 x 55 editor this is 100 x 50 pixels, 15000 bytes, in a buffer of 15300. The extra
    // 300 bytes are one whole row, so a plug-in that draws a row too many is caught inside the
    // allocation.
    ShotBuffer small(size_t(bw) * size_t(bh) * 3 + 300);
    TEditorSnapshot s = Record(&small, bw, bh);
    ctx.Step("PM_SNAPSHOT into a buffer smaller than the editor");
    p.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&s));
    if (s.ShownWidth != bw || s.ShownHeight != bh)
        Fail("a snapshot into " + Num(bw) + "x" + Num(bh) + " reported " + Num(s.ShownWidth) + "x" +
             Num(s.ShownHeight));
    if (small.TouchedOutside(size_t(bw) * size_t(bh) * 3)) Fail("a snapshot into a small buffer wrote past its rows");

    // The full snapshot: rows of 3 x width bytes, the bottom row first, as
    // the panel shows on the screen.
    const std::vector<uint8_t> shot = Snapshot(rig, p, "of the whole editor");
    std::vector<uint32_t> screen(size_t(w) * size_t(h));
    if (!OsCaptureWindow(p.EditorWindow(), screen.data(), w * 4)) Fail("cannot capture the editor's window");
    long long far = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The snapshot's rows run upwards: with h = 55, screen row 0 is compared with snapshot
            // row 54. A pixel's first byte is held against the lowest byte of the 32-bit screen
            // value, its third against bits 16 to 23.
            const uint8_t* px = &shot[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
            const uint32_t s32 = screen[size_t(y) * size_t(w) + size_t(x)];
            const int db = std::abs(int(px[0]) - int(s32 & 0xFF)), dg = std::abs(int(px[1]) - int((s32 >> 8) & 0xFF)),
                      dr = std::abs(int(px[2]) - int((s32 >> 16) & 0xFF));
            far += std::max({db, dg, dr}) > 8;
        }
    // One pixel in a hundred may differ: 170 x 55 makes 9350 pixels, so 93 differing ones pass and
    // 94 fail.
    if (far > (long long)w * h / 100)
        Fail(Num(far) + " pixels of the snapshot differ from the editor on the screen (rows bottom-up, blue first)");
    rig.NoFaults("snapshots");
}

// The picture of the resting, switched-on panel is taken first because two later pictures are
// measured against it: the one after the click must differ, and the one after the host sets the
// value back must match byte for byte.
void EditorClick(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    const OsHWND a = rig.Window(0, 0);
    rig.Show(p, a, "in window A");
    MoveTo(a, {-50, 100});
    WaitVirtual(500);
    const std::vector<uint8_t> on = Snapshot(rig, p, "of a new editor");
    if (p.Param(0, 0, PF_GET) != 1) Fail("a new instance is not on");

    int32_t valueAtNotify = -99;
    // The value is read inside the callback because that is the moment that shows whether the
    // plug-in notifies before it changes the parameter. The starting -99 is no value of the
    // switch, so it cannot pass for an answer.
    rig.host.onEvent = [&](const HostEvent& e) {
        if (e.kind == HostEvent::Notify) valueAtNotify = p.Param(0, 0, PF_GET);
    };
    rig.host.events.clear();
    ctx.Step("a click on the switch's Off cell");
    Click(a, Scaled(p, kOffCell.x, kOffCell.y));
    WaitVirtual(100);
    // The callback refers to locals that are destroyed before rig, so it must not stay set while
    // the instances are torn down.
    rig.host.onEvent = nullptr;
    int notifies = 0;
    bool offHint = false;
    for (const auto& e : rig.host.events) {
        if (e.kind == HostEvent::Notify) {
            ++notifies;
            if (e.id != 0 || e.index != 0)
                Fail("the click notified (" + Num(e.id) + ", " + Num(e.index) + "), not (0, 0)");
            if (offHint) Fail("the hint \"Off\" came before NotifyParamEdited");
        }
        if (e.kind == HostEvent::Hint && e.text == "Off") offHint = true;
    }
    if (notifies != 1) Fail("the click sent " + Num(notifies) + " NotifyParamEdited, not 1");
    if (valueAtNotify != 1) Fail("the parameter had changed before NotifyParamEdited reached the host");
    if (!offHint) Fail("the click posted no hint \"Off\"");
    if (p.Param(0, 0, PF_GET) != 0) Fail("the click did not turn the switch off");

    // The input lies between 0.25 and 0.41 while out starts at -1, so a plug-in that leaves the
    // output alone fails the comparison.
    std::vector<float> in(2 * 300), out(in.size(), -1.0f);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.25f + float(i % 17) * 0.01f;
    ctx.Step("ProcessBlock with the switch off");
    p.O()->Table->ProcessBlock(p.O(), in.data(), out.data(), 300);
    if (std::memcmp(in.data(), out.data(), in.size() * 4) != 0) Fail("with the switch off audio is not copied exactly");
    const std::vector<uint8_t> saved = p.SaveState(), off = {1, 0, 0, 0, 0, 0, 0, 0};
    if (saved != off) Fail("the saved state after the click does not say off");

    // Brings back the pose of the first snapshot; a highlight under the pointer would change the
    // picture whatever the switch shows.
    MoveTo(a, {-50, 100});
    WaitVirtual(500);
    const std::vector<uint8_t> offShot = Snapshot(rig, p, "after the click");
    if (offShot == on) Fail("the editor looks the same after the click");
    rig.host.events.clear();
    ctx.Step("AccessParam (0, 1, 0x11) from the host");
    if (p.Param(0, 1, PF_SET | PF_UPDATE_CONTROL) != 1) Fail("AccessParam (0, 1, 0x11) did not answer 1");
    WaitVirtual(500);
    // A change made by the host must not come back to it as a notification, a hint or a recorded
    // request.
    if (!rig.host.events.empty()) Fail("AccessParam (0, 1, 0x11) sent " + DescribeEvent(rig.host.events.front()));
    if (Snapshot(rig, p, "after AccessParam (0, 1, 0x11)") != on)
        Fail("AccessParam (0, 1, 0x11) did not move the switch on");

    // The switch is on above the middle of the range: 32768 gives 0 and 32769 gives 1. It is on
    // when the loop starts, so the first entry already demands a real change and not just an
    // unchanged value.
    struct Full {
        int32_t value, expected;
    } table[] = {{32768, 0}, {32769, 1}, {65536, 1}, {0, 0}, {16384, 0}, {49152, 1}};
    for (const auto& t : table) {
        ctx.Step("AccessParam (0, " + Num(t.value) + ", 0x21)");
        const int32_t got = p.Param(0, t.value, PF_SET | PF_FROM_FULL_RANGE);
        if (got != t.expected || p.Param(0, 0, PF_GET) != t.expected)
            Fail("AccessParam (0, " + Num(t.value) + ", 0x21) gave " + Num(got) + ", not " + Num(t.expected));
    }
    rig.NoFaults("clicks and parameters");
}

void EditorHints(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& one = rig.Make();
    HostedPlug& two = rig.Make();
    const OsHWND a = rig.Window(0, 0), b = rig.Window(300, 0);
    rig.Show(one, a, "of instance 1 in window A");
    rig.Show(two, b, "of instance 2 in window B");
    struct Hover {
        HostedPlug* plug;
        OsHWND window;
        const char* who;
        HostedPlug* other;
    } hovers[] = {{&two, b, "instance 2", &one}, {&one, a, "instance 1", &two}};
    // Each instance is hovered in turn, so hints that go to a fixed instance, such as the one
    // shown last, are found out.
    for (const auto& h : hovers) {
        MoveTo(h.window, Scaled(*h.plug, kPlate.x, kPlate.y)); // off the switch: its hint is news again
        WaitVirtual(100);
        rig.host.events.clear();
        ctx.Step(std::string("hovering the switch of ") + h.who);
        MoveTo(h.window, Scaled(*h.plug, kOffCell.x, kOffCell.y));
        WaitVirtual(200);
        const auto mine = rig.host.Hints(h.plug->Tag()), theirs = rig.host.Hints(h.other->Tag());
        if (std::find(mine.begin(), mine.end(), "^b^aStatus") == mine.end())
            Fail(std::string("hovering the switch of ") + h.who + " posted no \"^b^aStatus\" to it");
        if (!theirs.empty()) Fail(std::string("hovering the switch of ") + h.who + " posted a hint to the other");
    }
    rig.Show(one, nullptr, "hiding instance 1");
    rig.Show(two, nullptr, "hiding instance 2");
    rig.host.events.clear();
    // Hiding keeps the panel's window, so Scaled can still measure it.
    MoveTo(b, Scaled(two, kPlate.x, kPlate.y));
    WaitVirtual(100);
    MoveTo(b, Scaled(two, kOffCell.x, kOffCell.y));
    WaitVirtual(200);
    for (const auto& e : rig.host.events)
        if (e.kind == HostEvent::Hint) Fail("a hint arrived after both editors were hidden: " + e.text);
    rig.NoFaults("hints");
}

void EditorDiscardShown(CheckContext& ctx) {
    Rig rig(ctx);
    const OsHWND a = rig.Window(0, 0);
    for (int round = 0; round < 3; ++round) {
        HostedPlug& p = rig.Make();
        rig.Show(p, a, "in window A");
        // Puts the pointer on the switch so that the instance is discarded in the middle of a
        // hover.
        MoveTo(a, Scaled(p, kOffCell.x, kOffCell.y));
        WaitVirtual(50);
        ctx.Step("Discard with the editor shown");
        p.Discard(false); // on purpose without hiding first
        // A timer the discarded editor left running would fire in this time, and a callback with
        // its old tag would become a fault for NoFaults below.
        WaitVirtual(200);
        if (!OsIsWindow(a)) Fail("Discard destroyed the host's window");
        if (OsGetWindow(a, OS_GW_CHILD)) Fail("Discard with the editor shown left a window in the host's window");
        rig.NoFaults("after Discard with the editor shown");
    }
}

// Counts all descendants but not parent itself: two children, one of them with a child of its own,
// give (1 + 1) + (1 + 0) = 3.
int32_t CountWindows(OsHWND parent) {
    int32_t n = 0;
    for (OsHWND w = OsGetWindow(parent, OS_GW_CHILD); w; w = OsGetWindow(w, OS_GW_HWNDNEXT)) n += 1 + CountWindows(w);
    return n;
}

// Heap bytes in use (the sanitizer's count when it owns the heap); -1 unknown.
long long HeapInUse() {
#if defined(__linux__)
    // The symbol is weak, so its address is null unless a sanitizer's runtime supplies it; the
    // test has to come before the call.
    if (__sanitizer_get_current_allocated_bytes) return (long long)__sanitizer_get_current_allocated_bytes();
#endif
#if defined(__GLIBC__)
    return (long long)mallinfo2().uordblks;
#else
    return -1;
#endif
}

void EditorCycles(CheckContext& ctx) {
    Rig rig(ctx);
    HostedPlug& p = rig.Make();
    const OsHWND a = rig.Window(0, 0), b = rig.Window(300, 0);
    // Goes past Rig::Show, so a cycle holds no step report and no resizing of the host window.
    // Even rounds use window A, odd ones window B.
    const auto cycle = [&](int i) {
        p.ShowIn(i % 2 ? b : a);
        PumpHostMessages();
        p.ShowIn(nullptr);
        PumpHostMessages();
    };
    ctx.Step("show and hide, warming up");
    // What the first rounds allocate once would look like a leak, so the baseline is taken after
    // them.
    for (int i = 0; i < 50; ++i) cycle(i);
    WaitVirtual(100);
    const int32_t windows0 = CountWindows(OsGetDesktopWindow());
    const long long heap0 = HeapInUse();
    // The heap may grow by 64 KiB over the whole run: a steady loss of 219 bytes a cycle is caught
    // in 300 cycles (65700 bytes) and one of 66 in 1000. More cycles therefore find smaller leaks.
    const int cycles = ctx.level >= 8 ? 1000 : 300;
    ctx.Step("show and hide " + Num(cycles) + " times");
    for (int i = 0; i < cycles; ++i) cycle(i);
    WaitVirtual(100);
    const int32_t windows1 = CountWindows(OsGetDesktopWindow());
    const long long heap1 = HeapInUse();
    if (windows1 != windows0)
        Fail(Num(cycles) + " show/hide cycles changed the windows from " + Num(windows0) + " to " + Num(windows1));
    // A little slack for caches that settle; a leak per cycle is far more.
    if (heap0 >= 0 && heap1 - heap0 > 64 * 1024)
        Fail(Num(cycles) + " show/hide cycles grew the heap by " + Num(heap1 - heap0) + " bytes");
    rig.NoFaults("show/hide cycles");
}

} // namespace

// The list is built on the first call and kept, so the returned reference stays valid.
const std::vector<CheckDef>& EditorChecks() {
    static const std::vector<CheckDef> checks = {
        {"editor-windows", 2, EditorWindows},   {"editor-not-a-window", 2, EditorNotAWindow},
        {"editor-snapshot", 2, EditorSnapshot}, {"editor-click", 2, EditorClick},
        {"editor-hints", 3, EditorHints},       {"editor-discard-shown", 3, EditorDiscardShown},
        {"editor-cycles", 4, EditorCycles},     {"editor-host-destroyed", 3, EditorHostWindowDestroyed},
    };
    return checks;
}
