// The effect through its binary slot table, driven by a recording host:
// handshake, parameter, names, state, audio, messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "effect/create_instance.h"
#include "effect/switchable_effect.h"
#include "platform/fpu.h"
#include "platform/message.h"
#include "platform/stream.h"
#include "plug/plug_helper.h"
#include "plug/progress.h"
#include "support/dc_reference.h"
#include "support/plug_fixture.h"

namespace {

using velto::test::DCReference;
using velto::test::HostCall;
using velto::test::MemoryStream;
using velto::test::PlugSlots;
using velto::test::RecordingHost;

class Effect : public velto::test::PlugFixture {
protected:
    PlugSlots Make(RecordingHost& host, VpWord tag = 0x5150) {
        TVeltoPlugObject* o = CreatePlugInstance(host.Link(), tag);
        EXPECT_NE(nullptr, o);
        return PlugSlots{o};
    }
    static TTestPlug* Cpp(PlugSlots p) { return static_cast<TTestPlug*>(TVeltoPlug::FromBinary(p.o)); }
};

std::vector<float> Noise(size_t frames, uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = 0.3f + 0.5f * u(rng);
        v[2 * i + 1] = -0.2f + 0.25f * u(rng) + float(i) * 1e-5f;
    }
    return v;
}

std::vector<float> ProcessInBlocks(PlugSlots p, const std::vector<float>& in, int block, bool inPlace) {
    std::vector<float> out = inPlace ? in : std::vector<float>(in.size(), -99.0f);
    const int frames = int(in.size() / 2);
    for (int start = 0; start < frames; start += block) {
        const int n = std::min(block, frames - start);
        p.Process(inPlace ? out.data() + 2 * start : in.data() + 2 * start, out.data() + 2 * start, n);
    }
    return out;
}

bool BitEqual(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

// ---- Contract and handshake ----

TEST_F(Effect, HandshakeRequestsComeInContractOrderWithTheTag) {
    RecordingHost host;
    PlugSlots p = Make(host, 0x5150);
    const std::vector<int32_t> expected = {HM_ATTACH, HM_MAIN_WINDOW, HM_PATH_MANAGER, HM_INSTANCE_TEXT, HM_SETUP_DONE};
    EXPECT_EQ(expected, host.RequestIds());
    for (const auto& c : host.calls) EXPECT_EQ(0x5150, c.tag);
    EXPECT_EQ(1, host.calls.back().value); // HM_SETUP_DONE (0, 1)
    EXPECT_EQ(host.mainWindow, PlugHelper()->MainWindow);
    EXPECT_EQ(u"instance one", Cpp(p)->InstanceText);
    EXPECT_EQ(host.pathManager, Cpp(p)->PathManager->Pointer);
    p.Discard();
}

TEST_F(Effect, FreshObjectShowsTheContractLayout) {
    RecordingHost host;
    PlugSlots p = Make(host, 42);
    EXPECT_EQ(42, p.o->HostTag);
    EXPECT_EQ(host.Link(), p.o->Host);
    EXPECT_EQ(0, p.o->EditorWindow);
    for (uint32_t w : p.o->Reserved) EXPECT_EQ(0u, w);
    ASSERT_NE(nullptr, p.o->Descriptor);
    EXPECT_EQ(1, p.o->Descriptor->InfoVersion);
    EXPECT_EQ(1, p.o->Descriptor->ParamCount);
    EXPECT_EQ(0x00400000u, p.o->Descriptor->HostOptions);
    const std::string display = p.o->Descriptor->DisplayName;
    EXPECT_EQ(display.substr(display.find(' ') + 1), p.o->Descriptor->CompactName);
    for (uint32_t w : p.o->Descriptor->Reserved) EXPECT_EQ(0u, w);
    for (int i = 0; i < 8; ++i) EXPECT_NE(nullptr, reinterpret_cast<const void* const*>(p.o->Table)[i]) << i;
    for (auto unused : p.o->Table->Unused) EXPECT_EQ(0, unused(p.o));
    p.Discard();
}

TEST_F(Effect, InternalSlotsStayAtTwentyToTwentyTwo) {
    RecordingHost host;
    PlugSlots p = Make(host);
    const std::u16string path = p.o->Table->NamePath(p.o);
    EXPECT_EQ(os::FromHostText(p.o->Descriptor->DisplayName) + u"\\", path);
    p.o->Table->PostHint(p.o, u"Gr\u00FC\u00DFe");
    ASSERT_EQ(1u, host.Hints().size());
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F"
              "e",
              host.Hints()[0]);
    p.o->Table->EditorTick(p.o);
    p.Discard();
}

TEST_F(Effect, NullAndInvalidInstanceTextsReadSafely) {
    struct Case {
        const char* text;
        std::u16string expected;
    } cases[] = {{nullptr, u""}, {"", u""}, {"ok \xFF\xFE!", u"ok \uFFFD\uFFFD!"}, {"\xE2\x82", u"\uFFFD\uFFFD"}};
    for (const auto& c : cases) {
        RecordingHost host;
        host.instanceText = c.text;
        PlugSlots p = Make(host);
        EXPECT_EQ(c.expected, Cpp(p)->InstanceText);
        p.Discard();
    }
}

TEST_F(Effect, MissingSignalEntryRefusesTheInstanceWithOneLine) {
    RecordingHost host;
    Signal.ippsCopy_64s = nullptr;
    EXPECT_EQ(nullptr, CreatePlugInstance(host.Link(), 1));
    ASSERT_EQ(1u, debugLines.size());
    EXPECT_NE(std::string::npos, debugLines[0].find("ippsCopy_64s")) << debugLines[0];
    EXPECT_TRUE(host.calls.empty()); // the host was never asked anything
    EXPECT_EQ(0, PlugHelper()->Instances.Count);
}

TEST_F(Effect, NullHostIsRefusedWithoutCrash) {
    EXPECT_EQ(nullptr, CreatePlugInstance(nullptr, 1));
    EXPECT_EQ(1u, debugLines.size());
    EXPECT_EQ(0, PlugHelper()->Instances.Count);
}

TEST_F(Effect, TwoInstancesShareHelperAndSecondOverwritesMainWindow) {
    RecordingHost h1, h2;
    h2.mainWindow = 0x9999;
    PlugSlots a = Make(h1, 1), b = Make(h2, 2);
    EXPECT_EQ(0x9999, PlugHelper()->MainWindow);
    EXPECT_EQ(2, PlugHelper()->Instances.Count);
    ForwardIdle();
    EXPECT_EQ(1, h1.Count(HM_IDLE));
    EXPECT_EQ(0, h2.Count(HM_IDLE));
    a.Discard();
    const size_t before = h1.calls.size();
    ForwardIdle();
    EXPECT_EQ(before, h1.calls.size()); // nothing after Discard
    EXPECT_EQ(1, h2.Count(HM_IDLE));
    b.Discard();
    EXPECT_EQ(0, PlugHelper()->Instances.Count);
}

TEST_F(Effect, ReceiveEventStoresKindOneAndAnswersZero) {
    RecordingHost host;
    PlugSlots p = Make(host);
    EXPECT_EQ(0, p.Event(1, 77));
    EXPECT_EQ(0, p.Event(3, 12));
    EXPECT_EQ(77, Cpp(p)->LastEventValue);
    p.Discard();
}

// ---- Parameter ----

TEST_F(Effect, NewInstanceStartsOnFromTheEditorsInitialValue) {
    RecordingHost host;
    PlugSlots p = Make(host);
    EXPECT_EQ(1, p.Param(0, 0, PF_GET));
    EXPECT_EQ(1, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    p.Discard();
}

TEST_F(Effect, AccessParamFollowsFlagRules) {
    struct Case {
        int32_t start, index, value, flags, result, stored, control;
        const char* hint; // nullptr: none posted
    } cases[] = {
        {1, 0, 0, PF_GET | PF_HINT, 1, 1, 1, "On"},
        {0, 0, 0, PF_GET | PF_HINT, 0, 0, 0, "Off"},
        {1, 1, 7, PF_SET, 7, 1, 1, nullptr},                     // out of range: nothing happens
        {1, -1, 7, PF_SET | PF_HINT, 7, 1, 1, nullptr},          // negative index too
        {1, 0, 0, PF_SET | PF_GET, 0, 0, 1, nullptr},            // PF_SET wins
        {0, 0, 5, PF_SET | PF_UPDATE_CONTROL, 5, 5, 1, nullptr}, // control clamps, value kept
        {1, 0, -4, PF_SET | PF_UPDATE_CONTROL, -4, -4, 0, nullptr},
        {1, 0, 32768, PF_FROM_FULL_RANGE | PF_SET, 0, 0, 1, nullptr}, // 0.5 rounds to even
        {0, 0, 32769, PF_FROM_FULL_RANGE | PF_SET, 1, 1, 0, nullptr},
        {0, 0, 65536, PF_FROM_FULL_RANGE | PF_SET, 1, 1, 0, nullptr},
        {1, 0, 0, PF_FROM_FULL_RANGE | PF_SET, 0, 0, 1, nullptr},
        {0, 0, 98304, PF_FROM_FULL_RANGE | PF_SET, 2, 2, 0, nullptr}, // 1.5 rounds to 2
        {1, 0, 16, PF_FROM_FULL_RANGE, 0, 1, 1, nullptr},             // rescale alone stores nothing
        {0, 0, 1, PF_SET | PF_HINT | PF_UPDATE_CONTROL, 1, 1, 1, "On"},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        PlugSlots p = Make(host);
        p.Param(0, c.start, PF_SET | PF_UPDATE_CONTROL);
        host.calls.clear();
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value << " flags " << c.flags);
        EXPECT_EQ(c.result, p.Param(c.index, c.value, c.flags));
        EXPECT_EQ(c.stored, p.Param(0, 0, PF_GET));
        EXPECT_EQ(c.control, Cpp(p)->Editor()->ParamCtrl[0]->Value());
        const auto hints = host.Hints();
        if (c.hint) {
            ASSERT_EQ(1u, hints.size());
            EXPECT_EQ(c.hint, hints[0]);
        } else {
            EXPECT_TRUE(hints.empty());
        }
        p.Discard();
    }
}

TEST_F(Effect, ControlUpdatesAndHintsFromOtherThreadsRunOnTheUiThread) {
    RecordingHost host;
    PlugSlots p = Make(host);
    std::thread other([&] { p.Param(0, 0, PF_SET | PF_UPDATE_CONTROL | PF_HINT); });
    other.join();
    EXPECT_EQ(0, Cpp(p)->ParamValues[0].load()); // the value itself is stored at once
    EXPECT_TRUE(host.Hints().empty());           // the host is not called from the other thread
    EXPECT_EQ(1, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    ForwardIdle(); // the user-interface thread's idle runs the posted work
    EXPECT_EQ(0, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    ASSERT_EQ(1u, host.Hints().size());
    EXPECT_EQ("Off", host.Hints()[0]);
    p.Discard();
}

TEST_F(Effect, OtherThreadsControlUpdateAndHintArriveThroughTheMessageLoopWithoutASlotCall) {
    RecordingHost host;
    PlugSlots p = Make(host);
    ASSERT_NE(nullptr, Cpp(p)->UiWakeWindow());
    std::thread other([&] {
        // Many calls before the user-interface thread looks: one wake-up,
        // the latest control value and the latest hint.
        for (int i = 0; i < 100; ++i) p.Param(0, i & 1, PF_SET | PF_UPDATE_CONTROL | PF_HINT);
        p.Param(0, 0, PF_SET | PF_UPDATE_CONTROL | PF_HINT);
    });
    other.join();
    EXPECT_TRUE(host.Hints().empty());
    EXPECT_EQ(1u, OsPumpMessages(0, nullptr)); // the host's message loop, no slot call
    EXPECT_EQ(0, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    ASSERT_EQ(1u, host.Hints().size());
    EXPECT_EQ("Off", host.Hints()[0]);
    // After delivery a new request wakes the thread again.
    std::thread again([&] { p.Param(0, 1, PF_SET | PF_UPDATE_CONTROL | PF_HINT); });
    again.join();
    EXPECT_EQ(1u, OsPumpMessages(0, nullptr));
    EXPECT_EQ(1, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    ASSERT_EQ(2u, host.Hints().size());
    EXPECT_EQ("On", host.Hints()[1]);
    EXPECT_EQ(0u, OsPumpMessages(0, nullptr)); // nothing left over
    p.Discard();
}

TEST_F(Effect, PostHintSlotFromAnotherThreadArrivesThroughTheMessageLoop) {
    RecordingHost host;
    PlugSlots p = Make(host);
    std::thread other([&] {
        p.o->Table->PostHint(p.o, u"Gr\u00fc\u00dfe");
        p.o->Table->PostHint(p.o, u"second");
    });
    other.join();
    EXPECT_TRUE(host.Hints().empty());
    EXPECT_EQ(1u, OsPumpMessages(0, nullptr)); // one wake-up runs both, in order
    EXPECT_EQ((std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                        "e",
                                        "second"}),
              host.Hints());
    p.Discard();
}

TEST_F(Effect, LibraryUnloadRemovesTheHiddenWindowClass) {
    RecordingHost host;
    PlugSlots p = Make(host);
    OsWndClass wc{};
    ASSERT_TRUE(OsGetClassInfo(TNativeVeltoPlug::WakeWindowClass(), &wc));
    p.Discard();
    FreePlugHelper(); // the unload step
    EXPECT_FALSE(OsGetClassInfo(TNativeVeltoPlug::WakeWindowClass(), &wc));
    CreatePlugHelper(); // a later load registers it again
    PlugSlots q = Make(host);
    EXPECT_NE(nullptr, Cpp(q)->UiWakeWindow());
    q.Discard();
}

TEST_F(Effect, WakeUpQueuedForADiscardedInstanceIsDropped) {
    RecordingHost host;
    PlugSlots p = Make(host);
    std::thread other([&] { p.Param(0, 0, PF_SET | PF_UPDATE_CONTROL | PF_HINT); });
    other.join();
    p.Discard();
    OsPumpMessages(0, nullptr); // must not reach the freed object (ASan)
    EXPECT_TRUE(host.Hints().empty());
}

TEST_F(Effect, RefusedWakeUpPostLeavesTheWorkForTheNextSlotCall) {
    RecordingHost host;
    PlugSlots p = Make(host);
    OsTestFailPosts(1);
    std::thread other([&] { p.Param(0, 0, PF_SET | PF_UPDATE_CONTROL | PF_HINT); });
    other.join();
    EXPECT_EQ(0u, OsPumpMessages(0, nullptr));
    EXPECT_EQ(1, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    p.Param(0, 0, PF_GET); // the next user-interface call runs it
    EXPECT_EQ(0, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    ASSERT_EQ(1u, host.Hints().size());
    // A refused post does not leave the wake-up stuck as "on its way".
    std::thread again([&] { p.Param(0, 1, PF_SET | PF_UPDATE_CONTROL); });
    again.join();
    EXPECT_EQ(1u, OsPumpMessages(0, nullptr));
    EXPECT_EQ(1, Cpp(p)->Editor()->ParamCtrl[0]->Value());
    p.Discard();
}

// ---- Names ----

TEST_F(Effect, NameOfWritesTheControlsNameOnlyForSectionZero) {
    RecordingHost host;
    PlugSlots p = Make(host);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    p.Name(NS_PARAM, 0, buffer);
    EXPECT_EQ(0, std::memcmp(buffer, "^b^aStatus\0x", 12));
    const std::pair<int32_t, int32_t> untouched[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {7, 99}};
    for (auto [section, index] : untouched) {
        std::memset(buffer, 'x', sizeof buffer);
        p.Name(section, index, buffer);
        for (char c : buffer) ASSERT_EQ('x', c) << section << "/" << index;
    }
    p.Name(NS_PARAM, 0, nullptr); // a null buffer does nothing
    p.Discard();
}

// ---- State ----

TEST_F(Effect, SaveWritesVersionOneThenTheValue) {
    for (int32_t value : {0, 1, -5, 0x12345678}) {
        RecordingHost host;
        PlugSlots p = Make(host);
        p.Param(0, value, PF_SET);
        MemoryStream s;
        p.Transfer(s.Stream(), true);
        const uint8_t v0 = uint8_t(value), v1 = uint8_t(value >> 8), v2 = uint8_t(value >> 16),
                      v3 = uint8_t(value >> 24);
        EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, v0, v1, v2, v3}), s.bytes);
        EXPECT_EQ(2, s.writes);
        p.Discard();
    }
}

TEST_F(Effect, LoadHonoursVersionAndLeavesStateOnShortStreams) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t expected; // starting from 1
        bool fail;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0, false},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, false},             // version 0 reads the value
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0, false}, // -1 is below 2 (signed)
        {{2, 0, 0, 0, 0, 0, 0, 0}, 1, false},             // version 2: unchanged
        {{0, 0, 0, 0x80, 0, 0, 0, 0}, 0, false},          // INT32_MIN is a low version
        {{}, 1, false},
        {{1, 0, 0}, 1, false},
        {{1, 0, 0, 0}, 1, false},
        {{1, 0, 0, 0, 0, 0, 0}, 1, false},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 1, true},           // a failing stream
        {{1, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3}, 9, false}, // trailing bytes are not read
    };
    for (const auto& c : cases) {
        RecordingHost host;
        PlugSlots p = Make(host);
        ASSERT_EQ(1, p.Param(0, 0, PF_GET));
        MemoryStream s(c.bytes);
        s.fail = c.fail;
        host.calls.clear();
        p.Transfer(s.Stream(), false);
        EXPECT_EQ(c.expected, p.Param(0, 0, PF_GET)) << "stream of " << c.bytes.size() << " bytes";
        EXPECT_EQ(std::clamp(c.expected, 0, 1), Cpp(p)->Editor()->ParamCtrl[0]->Value());
        EXPECT_TRUE(host.calls.empty()) << "a load reports nothing to the host";
        p.Discard();
    }
}

// The platform's memory stream (the system's own on Windows) answers S_OK
// to a short read: the truncation shows only in the count.
TEST_F(Effect, ShortPlatformStreamsLeaveTheState) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t expected; // starting from 1
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{1, 0, 0, 0, 0, 0, 0}, 1},
        {{1, 0, 0}, 1},
        {{}, 1},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        PlugSlots p = Make(host);
        OsComStream s = OsCreateMemoryStream(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_NE(nullptr, s);
        p.Transfer(reinterpret_cast<IStream*>(s), false);
        EXPECT_EQ(c.expected, p.Param(0, 0, PF_GET)) << "stream of " << c.bytes.size() << " bytes";
        OsReleaseStream(s);
        p.Discard();
    }
}

TEST_F(Effect, NullStreamIsIgnored) {
    RecordingHost host;
    PlugSlots p = Make(host);
    p.Transfer(nullptr, true);
    p.Transfer(nullptr, false);
    EXPECT_EQ(1, p.Param(0, 0, PF_GET));
    p.Discard();
}

// ---- Audio ----

TEST_F(Effect, SwitchOnEqualsIndependentFilterForAnyBlockSize) {
    const std::vector<float> in = Noise(3000);
    for (int block : {1, 2, 7, 64, 511, 512, 1024, 4096}) {
        for (bool inPlace : {false, true}) {
            RecordingHost host;
            PlugSlots p = Make(host);
            DCReference ref(float(4.567e-6L), 0.96f);
            const auto expected = ref.Run(in, block);
            EXPECT_TRUE(BitEqual(expected, ProcessInBlocks(p, in, block, inPlace)))
                << "block " << block << (inPlace ? " in place" : "");
            p.Discard();
        }
    }
}

TEST_F(Effect, SwitchOffCopiesBitForBitAndLeavesInPlaceUntouched) {
    std::vector<float> in = Noise(1000);
    in[10] = std::numeric_limits<float>::quiet_NaN();
    in[11] = -0.0f;
    in[12] = std::numeric_limits<float>::denorm_min();
    RecordingHost host;
    PlugSlots p = Make(host);
    p.Param(0, 0, PF_SET);
    EXPECT_TRUE(BitEqual(in, ProcessInBlocks(p, in, 100, false)));
    velto::test::Calls() = {};
    std::vector<float> same = in;
    p.Process(same.data(), same.data(), 1000);
    EXPECT_TRUE(BitEqual(in, same));
    EXPECT_EQ(0, velto::test::Calls().copy64s); // same buffer: nothing is done
    p.Process(in.data(), same.data(), 1000);
    EXPECT_EQ(1, velto::test::Calls().copy64s); // one 64-bit element per frame
    p.Discard();
}

TEST_F(Effect, EmptyOrNullBlocksDoNothing) {
    RecordingHost host;
    PlugSlots p = Make(host);
    std::vector<float> buf(8, 1.0f);
    p.Process(buf.data(), buf.data(), 0);
    p.Process(buf.data(), buf.data(), -5);
    p.Process(nullptr, buf.data(), 4);
    p.Process(buf.data(), nullptr, 4);
    EXPECT_EQ(std::vector<float>(8, 1.0f), buf);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0, Cpp(p)->Filter.State()[i]);
    p.Discard();
}

TEST_F(Effect, SampleRateMessageScalesCoefficientAndBadRatesAreIgnored) {
    RecordingHost host;
    PlugSlots p = Make(host);
    const float a44 = Cpp(p)->Filter.CoefficientA();
    EXPECT_EQ(float(4.567e-6L), a44);
    uint32_t bBits;
    float b = Cpp(p)->Filter.CoefficientB();
    std::memcpy(&bBits, &b, 4);
    EXPECT_EQ(0x3F75C28Fu, bBits);
    EXPECT_EQ(0, p.Message(PM_SAMPLE_RATE, 0, 88200));
    EXPECT_EQ(a44 / 2, Cpp(p)->Filter.CoefficientA());
    for (VpWord bad : {VpWord(0), VpWord(-1), VpWord(-44100)}) {
        p.Message(PM_SAMPLE_RATE, 0, bad);
        EXPECT_EQ(a44 / 2, Cpp(p)->Filter.CoefficientA()) << bad;
        EXPECT_EQ(88200, Cpp(p)->PlugRenderer->SampleRate) << bad;
    }
    p.Discard();
}

TEST_F(Effect, ResetMessageClearsStateBeforeTheNextBlock) {
    const std::vector<float> in = Noise(600);
    RecordingHost h1, h2;
    PlugSlots used = Make(h1), fresh = Make(h2);
    ProcessInBlocks(used, Noise(600, 99), 128, false);
    EXPECT_EQ(0, used.Message(PM_RESET, 0, 0));
    EXPECT_TRUE(BitEqual(ProcessInBlocks(fresh, in, 128, false), ProcessInBlocks(used, in, 128, false)));
    used.Discard();
    fresh.Discard();
}

TEST_F(Effect, NonFiniteInputDoesNotPoisonLaterBlocks) {
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), 3e38f}) {
        RecordingHost h1, h2;
        PlugSlots hit = Make(h1), fresh = Make(h2);
        std::vector<float> poison(64, bad);
        ProcessInBlocks(hit, poison, 64, true);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(Cpp(hit)->Filter.State()[i])) << bad;
        const std::vector<float> in = Noise(300);
        const auto after = ProcessInBlocks(hit, in, 100, false);
        for (float v : after) ASSERT_TRUE(std::isfinite(v)) << bad;
        if (!std::isfinite(bad)) { EXPECT_TRUE(BitEqual(ProcessInBlocks(fresh, in, 100, false), after)) << bad; }
        hit.Discard();
        fresh.Discard();
    }
}

#if defined(__i386__) || defined(__x86_64__)
TEST_F(Effect, CallersDoublePrecisionControlWordDoesNotReachTheFilter) {
    const std::vector<float> in = Noise(2000);
    DCReference ref(float(4.567e-6L), 0.96f);
    const auto expected = ref.Run(in, 256);
    RecordingHost host;
    PlugSlots p = Make(host);
    const uint16_t saved = OsGetX87ControlWord();
    const uint16_t windowsLike = uint16_t((saved & ~0x0300u) | 0x0200u); // 53-bit precision
    OsSetX87ControlWord(windowsLike);
    const auto got = ProcessInBlocks(p, in, 256, false);
    const uint16_t after = OsGetX87ControlWord();
    OsSetX87ControlWord(saved);
    EXPECT_EQ(windowsLike, after) << "the caller's control word is restored";
    EXPECT_TRUE(BitEqual(expected, got));
    p.Discard();
}
#endif

} // namespace
