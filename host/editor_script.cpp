// velto-host editor SCRIPT [--capture-dir DIR] [--ppi N]: opens the editor in a host
// window on the desktop and plays a script of input on it, one action a
// line, printing each action ("> " and the line) and every request,
// parameter notification and hint the plug-in sends, one line each, in the
// order they arrive. Time is virtual: it moves only with "wait", so a run
// prints the same lines every time.
//
// Actions (coordinates are the current host window's client coordinates):
//   hover X Y | click X Y | right-click X Y | wheel X Y N (notches, + is up)
//   key NAME (a letter, a digit, or enter escape tab space backspace delete
//            insert home end pageup pagedown left right up down f1..f12)
//   navigate CODE (PM_NAVIGATE, prints the answer) | wait MS
//   capture FILE (PNG of the whole screen, into the capture folder)
//   show | hide | host-window A|B | move X Y (the current host window, screen
//   coordinates) | destroy-host-window
// Blank lines and lines starting with "#" are skipped.
//
// Exit status: 0; 2 for a script that cannot be read or has a bad line
// (nothing runs then); 1 when the plug-in called the host with the tag of
// no live instance (each such call is printed as a "fault:" line).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "commands.h"
#include "editor_host.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "real_window.h"

namespace {

struct Action {
    int line;
    std::string text; // as written, for the echo
    std::string verb;
    std::vector<long long> numbers;
    std::string word; // key name, host window letter or capture file
};

struct ScriptError : HostError {
    using HostError::HostError;
};

const std::map<std::string, uint32_t>& KeyNames() {
    static const std::map<std::string, uint32_t> keys = [] {
        std::map<std::string, uint32_t> k = {
            {"enter", OS_VK_RETURN},   {"escape", OS_VK_ESCAPE}, {"tab", OS_VK_TAB},       {"space", OS_VK_SPACE},
            {"backspace", OS_VK_BACK}, {"delete", OS_VK_DELETE}, {"insert", OS_VK_INSERT}, {"home", OS_VK_HOME},
            {"end", OS_VK_END},        {"pageup", OS_VK_PRIOR},  {"pagedown", OS_VK_NEXT}, {"left", OS_VK_LEFT},
            {"right", OS_VK_RIGHT},    {"up", OS_VK_UP},         {"down", OS_VK_DOWN},     {"apps", OS_VK_APPS},
        };
        for (char c = 'a'; c <= 'z'; ++c) k[std::string(1, c)] = uint32_t(std::toupper(c));
        for (char c = '0'; c <= '9'; ++c) k[std::string(1, c)] = uint32_t(c);
        for (int f = 1; f <= 12; ++f) k["f" + std::to_string(f)] = uint32_t(OS_VK_F1 + f - 1);
        return k;
    }();
    return keys;
}

// Numbers each verb takes, and whether it takes a word after them.
struct Shape {
    int numbers;
    bool word;
};
const std::map<std::string, Shape>& Verbs() {
    static const std::map<std::string, Shape> verbs = {
        {"hover", {2, false}},
        {"click", {2, false}},
        {"right-click", {2, false}},
        {"wheel", {3, false}},
        {"key", {0, true}},
        {"navigate", {1, false}},
        {"wait", {1, false}},
        {"capture", {0, true}},
        {"show", {0, false}},
        {"hide", {0, false}},
        {"host-window", {0, true}},
        {"move", {2, false}},
        {"destroy-host-window", {0, false}},
    };
    return verbs;
}

bool ParseNumber(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 10) return false;
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
    out = std::stoll(s);
    return true;
}

std::vector<Action> ParseScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw HostError("cannot read the script " + path);
    std::vector<Action> actions;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0][0] == '#') continue;
        const auto bad = [&](const std::string& why) {
            return ScriptError(path + ":" + std::to_string(line) + ": " + why + ": " + text);
        };
        const auto verb = Verbs().find(w[0]);
        if (verb == Verbs().end()) throw bad("unknown action '" + w[0] + "'");
        const Shape shape = verb->second;
        if (int(w.size()) != 1 + shape.numbers + (shape.word ? 1 : 0))
            throw bad(w[0] + " takes " +
                      (shape.word      ? std::string("a name")
                       : shape.numbers ? std::to_string(shape.numbers) + " numbers"
                                       : std::string("nothing")));
        Action a{line, text, w[0], {}, {}};
        for (int i = 0; i < shape.numbers; ++i) {
            long long v = 0;
            if (!ParseNumber(w[size_t(1 + i)], v) || v < -100000 || v > 100000)
                throw bad("'" + w[size_t(1 + i)] + "' is not a number within -100000..100000");
            a.numbers.push_back(v);
        }
        if (shape.word) a.word = w.back();
        if (a.verb == "key" && !KeyNames().count(a.word)) throw bad("unknown key '" + a.word + "'");
        if (a.verb == "host-window" && a.word != "A" && a.word != "B") throw bad("host windows are A and B");
        if (a.verb == "wait" && (a.numbers[0] < 0 || a.numbers[0] > 60000)) throw bad("wait takes 0..60000 ms");
        if (a.verb == "wheel" && (a.numbers[2] < -100 || a.numbers[2] > 100))
            throw bad("wheel takes -100..100 notches");
        actions.push_back(a);
    }
    return actions;
}

class Session {
public:
    Session(const PluginLibrary& library, std::string captureDir) : captureDir_(std::move(captureDir)) {
        host_.onEvent = [](const HostEvent& e) {
            std::printf("%s\n", DescribeEvent(e).c_str());
            std::fflush(stdout);
        };
        host_.SetMainWindow(Window('A'));
        plug_ = std::make_unique<HostedPlug>(library, host_);
    }
    ~Session() {
        plug_.reset();
        for (auto& w : windows_) OsDestroyWindow(w.second);
        PumpHostMessages();
    }

    // Runs the script. An action may open a menu whose loop runs inside the
    // plug-in until it closes: the actions after it then run from that
    // loop's idle time (HM_IDLE), without pumping, so the loop handles their
    // input; a menu still open when the script ends is closed by the host's
    // Escape navigation.
    void RunAll(const std::vector<Action>& actions) {
        actions_ = &actions;
        host_.onIdle = [this] { NestedStep(); };
        while (next_ < actions_->size()) Run((*actions_)[next_++], true);
        host_.onIdle = nullptr;
    }

    void Run(const Action& a, bool pump) {
        const bool nested = !pump;
        std::printf("> %s\n", a.text.c_str());
        std::fflush(stdout);
        const auto n = [&](size_t i) { return int32_t(a.numbers[i]); };
        if (a.verb == "hover") {
            MoveTo(n(0), n(1));
        } else if (a.verb == "click" || a.verb == "right-click") {
            MoveTo(n(0), n(1));
            const uint32_t button = a.verb == "click" ? 0 : 1;
            OsInjectMouseButton(button, true);
            OsInjectMouseButton(button, false);
        } else if (a.verb == "wheel") {
            MoveTo(n(0), n(1));
            OsInjectMouseWheel(n(2) * 120, false);
        } else if (a.verb == "key") {
            const uint32_t vk = KeyNames().at(a.word);
            OsInjectKey(vk, true);
            OsInjectKey(vk, false);
        } else if (a.verb == "navigate") {
            const VpWord answer = plug_->Message(PM_NAVIGATE, n(0), 0);
            std::printf("navigate answered %lld\n", static_cast<long long>(answer));
        } else if (a.verb == "wait") {
            if (nested) {
                for (uint32_t left = uint32_t(n(0)); left > 0;) {
                    const uint32_t step = std::min<uint32_t>(left, 16);
                    OsAdvanceTestClock(step);
                    left -= step;
                }
            } else {
                WaitVirtual(uint32_t(n(0)));
            }
        } else if (a.verb == "capture") {
            Capture(a.word);
        } else if (a.verb == "show") {
            const OsHWND w = Window(current_);
            plug_->ShowIn(w);
            FitHostWindow(w, plug_->EditorWindow());
        } else if (a.verb == "hide") {
            plug_->ShowIn(nullptr);
        } else if (a.verb == "host-window") {
            current_ = a.word[0];
            OsSetWindowPos(Window(current_), OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
        } else if (a.verb == "move") {
            OsSetWindowPos(Window(current_), nullptr, n(0), n(1), 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER);
        } else if (a.verb == "destroy-host-window") {
            // The host's fault on purpose: its window goes while the editor may still be in it.
            auto it = windows_.find(current_);
            if (it != windows_.end()) {
                OsDestroyWindow(it->second);
                windows_.erase(it);
            }
        }
        if (pump) PumpHostMessages();
    }

    const std::vector<std::string>& Faults() const { return host_.faults; }
    // The host window the script left current (made when there is none).
    OsHWND CurrentWindow() { return Window(current_); }

private:
    void NestedStep() {
        if (inNested_ || !actions_ || !plug_) return;
        inNested_ = true;
        if (next_ < actions_->size()) {
            Run((*actions_)[next_++], false);
            // The loop waits for a message once its idle time is over: one
            // wakes it for the next action.
            OsPostMessage(Window(current_), OS_WM_NULL, 0, 0);
        } else {
            // The script is over with a menu open: Escape until none is.
            for (int i = 0; i < 16 && plug_->Message(PM_NAVIGATE, 11, 1) == 1; ++i) {}
        }
        inNested_ = false;
    }

    // The host window of that letter, made at the screen's top-left corner
    // when it does not exist (yet, or again).
    OsHWND Window(char letter) {
        auto it = windows_.find(letter);
        if (it != windows_.end()) return it->second;
        const std::u16string title = u"velto-host editor " + std::u16string(1, char16_t(letter));
        return windows_[letter] = CreateHostWindow(0, 0, 170, 55, title.c_str());
    }
    void MoveTo(int32_t x, int32_t y) {
        OsPoint p{x, y};
        OsClientToScreen(Window(current_), &p);
        OsInjectMouseMove(p.x, p.y);
    }
    void Capture(const std::string& file) {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = CaptureScreenRgb(w, h);
        const std::string path = captureDir_.empty() ? file : captureDir_ + "/" + file;
        WriteRgbPng(path, rgb, w, h);
        std::printf("captured %s (%dx%d)\n", file.c_str(), w, h);
    }

    std::string captureDir_;
    EditorHost host_;
    std::map<char, OsHWND> windows_;
    char current_ = 'A';
    std::unique_ptr<HostedPlug> plug_;
    const std::vector<Action>* actions_ = nullptr;
    size_t next_ = 0;
    bool inNested_ = false;
};

} // namespace

int CmdEditor(const Args& a) {
    const bool window = a.Has("--window");
    if (a.positional.size() > 1 || (a.positional.empty() && !window))
        throw UsageError("usage: velto-host editor [SCRIPT] [--capture-dir DIR] [--ppi N] [--window]");
    std::vector<Action> actions;
    try {
        // With a real window and no script, the editor is simply shown.
        actions =
            a.positional.empty() ? std::vector<Action>{{0, "show", "show", {}, {}}} : ParseScript(a.positional[0]);
    } catch (const ScriptError& e) {
        std::fprintf(stderr, "velto-host: %s\n", e.what());
        return 2;
    }
    // Before the library loads: it reads the resolution once.
    if (a.Has("--ppi")) UseMonitorResolution(uint32_t(ParseInteger("--ppi", a.Get("--ppi"), 96, 384)));
    // Virtual time before anything starts a timer: the run is repeatable.
    OsUseTestClock(true, 0);
    PluginLibrary library(a.plugin);
    int faults = 0;
    {
        Session session(library, a.Get("--capture-dir"));
        session.RunAll(actions);
        if (window) {
            // The desktop's clock now follows the real one, frame by frame,
            // so hints, animations and timers run as a user expects.
            RealWindow real(session.CurrentWindow(), "velto-host editor");
            std::printf("showing the editor in a real window; close it to end\n");
            std::fflush(stdout);
            auto last = std::chrono::steady_clock::now();
            while (real.Step(16)) {
                const auto now = std::chrono::steady_clock::now();
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
                if (ms >= 16) {
                    WaitVirtual(uint32_t(std::min<long long>(ms, 1000)));
                    last = now;
                }
                PumpHostMessages();
            }
        }
        for (const auto& f : session.Faults()) std::printf("fault: %s\n", f.c_str());
        faults = int(session.Faults().size());
    }
    return faults ? 1 : 0;
}
