/*
 * Turns argv into an Args through the CLI11 parser and decides whether a command is to run at all.
 * ParseCommandLine sets the default plug-in path, has Define register the commands through a
 * Builder, looks over the leading words itself and then hands argv to the parser. The registered
 * callbacks write into the caller's Args during the parse, so Args is complete only when -1 comes
 * back. Validators refuse a bad value before its callback stores it. Defaults given with
 * default_str are help text, so the commands must apply the same ones themselves.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin_session.h"

namespace {

constexpr const char* kPartialOutputNote =
    "process and state save write through a hidden .OUT.partial-XXXXXX beside OUT, renamed into place when "
    "complete. An interrupt (Ctrl+C, SIGTERM, SIGHUP) removes it; after a crash or SIGKILL it may be left in OUT's "
    "folder, to be deleted by hand.\n";

// A whole number within [lo, hi], said plainly when it is not one.
CLI::Validator WholeNumber(long long lo, long long hi) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) -> std::string {
            // strtoll sets errno on overflow but does not clear it on success, so an old error
            // would refuse a good number.
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(text.c_str(), &end, 10);
            // For 1 to 256, '12x' leaves end on the x, a number too long for long long sets errno,
            // and 0 or 300 miss the range. An empty text leaves *end at the terminator and v at 0,
            // so without its own test it would pass where lo is 0, as for --seed.
            if (text.empty() || *end || errno || v < lo || v > hi)
                return "takes a whole number from " + range + ", not '" + text + "'";
            return {};
        },
        "");
}

// One of a few words, listed in the option's type name.
CLI::Validator OneOf(std::vector<std::string> words) {
    // The comparison is exact, so 'ON' is refused where 'on' is listed. The words are copied
    // because the lambda outlives the argument.
    return CLI::Validator(
        [words](std::string& text) -> std::string {
            for (const auto& w : words)
                if (text == w) return {};
            // Joins the words for the message: two give 'on or off', three give 'pcm16, pcm24 or
            // float'.
            std::string list;
            for (size_t i = 0; i < words.size(); ++i)
                list += (i ? (i + 1 == words.size() ? " or " : ", ") : "") + words[i];
            return "takes " + list + ", not '" + text + "'";
        },
        "");
}

CLI::Validator Level() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            // v != v holds for NaN alone; as a threshold it would make the comparison in CmdDiff
            // false whatever the difference. Infinities pass.
            if (text.empty() || *end || v != v) return "takes a level in dB, not '" + text + "'";
            return {};
        },
        "");
}

// Builds the commands over one Args: each option given appends its value
// to args.options[name], each argument to args.positional in order. The
// callbacks run at parse time, after the builder has gone: they hold the
// Args, never the builder.
class Builder {
public:
    Builder(CLI::App& app, Args& args) : app_(app), args_(args) {}

    // The callback stores the name that RunCommand later compares, so a new command needs its line
    // there too. --plugin belongs to the command and is written after its name.
    CLI::App* Command(const std::string& name, const std::string& what) {
        CLI::App* c = app_.add_subcommand(name, what);
        c->callback([&args = args_, name] { args.command = name; });
        Plugin(c);
        return c;
    }
    // Binds to args_.plugin itself and not to args.options, so the path set before Define stays in
    // force when the option is absent. The same value is shown as the default, which is why it
    // must be set first.
    void Plugin(CLI::App* c) {
        c->add_option("--plugin", args_.plugin, "the plug-in library to load")
            ->type_name("PATH")
            ->default_str(args_.plugin);
    }
    // The value goes to the end of args.positional, so arguments are declared in the order the
    // command reads them: diff finds A at 0 and B at 1. The type shown in the help depends on the
    // name alone: DIR if it contains those letters, else FILE.
    CLI::Option* Argument(CLI::App* c, const std::string& name, const std::string& what, bool required = true) {
        return c
            ->add_option_function<std::string>(
                name, [&args = args_](const std::string& v) { args.positional.push_back(v); }, what)
            ->required(required)
            ->type_name(name.find("DIR") != std::string::npos ? "DIR" : "FILE");
    }
    // Takes one word or more. Telling IN OUT from a batch of inputs is left to CmdProcess, which
    // looks whether --out-dir was given.
    CLI::Option* Arguments(CLI::App* c, const std::string& name, const std::string& what) {
        return c
            ->add_option_function<std::vector<std::string>>(
                name,
                [&args = args_](const std::vector<std::string>& v) {
                    args.positional.insert(args.positional.end(), v.begin(), v.end());
                },
                what)
            ->required()
            ->type_name("FILE");
    }
    // The key keeps its dashes, as in a.Get("--block"). Without the option no key is made, which
    // lets a command tell a typed value from a default.
    CLI::Option* Option(CLI::App* c, const std::string& name, const std::string& type, const std::string& what) {
        return c
            ->add_option_function<std::string>(
                name, [&args = args_, name](const std::string& v) { args.options[name].push_back(v); }, what)
            ->type_name(type);
    }
    // May be given more than once; every value is kept in order.
    CLI::Option* Repeated(CLI::App* c, const std::string& name, const std::string& type, const std::string& what) {
        return c
            ->add_option_function<std::vector<std::string>>(
                name,
                [&args = args_, name](const std::vector<std::string>& v) {
                    auto& values = args.options[name];
                    values.insert(values.end(), v.begin(), v.end());
                },
                what)
            ->type_name(type)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    // A flag has no value of its own, so a "1" is stored to make the key exist; CmdValidate asks
    // only whether --json is there.
    void Flag(CLI::App* c, const std::string& name, const std::string& what) {
        c->add_flag_function(
            name, [&args = args_, name](int64_t) { args.options[name].push_back("1"); }, what);
    }

private:
    CLI::App& app_;
    Args& args_;
};

// Several of the ranges written here are tested again by the command that reads the option, so a
// limit is changed in both places: -j is 1 to 256 here and in CmdProcess, which also has its own
// "1" for a missing -j.
void Define(CLI::App& app, Args& args) {
    Builder b(app, args);
    const auto status = OneOf({"on", "off"});
    const auto subtype = OneOf({"pcm16", "pcm24", "float"});

    b.Command("load", "load the plug-in library, report what it bound");
    b.Command("info", "names, parameters and state of a new instance");

    CLI::App* process = b.Command("process", "run an audio file (any format libsndfile reads, mono or stereo) "
                                             "through a new instance, or many (--out-dir); OUT's extension picks "
                                             "the format");
    b.Arguments(process, "FILES",
                "IN OUT: the audio file to read and the file to write (written whole, then renamed into place); "
                "with --out-dir, every file is an input");
    b.Option(process, "--out-dir", "DIR", "a batch: each input into DIR under its own name, one instance each");
    b.Option(process, "-j", "N", "with --out-dir: how many files run side by side")
        ->check(WholeNumber(1, 256))
        ->default_str("1");
    b.Option(process, "--status", "on|off", "the switch (default: as the instance starts, or as --state says)")
        ->check(status);
    b.Option(process, "--block", "N", "frames per block handed to the plug-in")
        ->check(WholeNumber(1, 1 << 20))
        ->default_str("512");
    b.Option(process, "--state", "FILE", "a saved state loaded before processing");
    process->footer(kPartialOutputNote);
    b.Option(process, "--subtype", "pcm16|pcm24|float",
             "sample format of OUT (default: IN's where OUT's format stores it, as audio tools do; else "
             "32-bit float, else the widest integer)")
        ->check(subtype);

    CLI::App* state = b.Command("state", "save or load the plug-in's state");
    // Exactly one of save and load must follow. Their callbacks add the verb, while the one of
    // state sets args.command.
    state->require_subcommand(1, 1);
    CLI::App* save = state->add_subcommand("save", "save a new instance's state into FILE");
    // Put in front and not appended, so the verb is positional[0] whether or not FILE has been
    // stored by then: 'state save s.bin' gives save, s.bin, the order CmdState reads.
    save->callback([&args] { args.positional.insert(args.positional.begin(), "save"); });
    b.Plugin(save);
    b.Argument(save, "FILE", "where the state goes");
    b.Option(save, "--status", "on|off", "the switch before saving")->check(status);
    CLI::App* load = state->add_subcommand("load", "load FILE into a new instance and print the value it took");
    load->callback([&args] { args.positional.insert(args.positional.begin(), "load"); });
    b.Plugin(load);
    b.Argument(load, "FILE", "a saved state");

    CLI::App* demo = b.Command("demo", "process a test signal of its own (tones on DC offsets) into DIR, with a "
                                       "plot of what the filter did");
    b.Argument(demo, "DIR", "where the files go", false)->default_str("demo-out");
    b.Option(demo, "--ppi", "N", "pixels per inch of plot.png (96: 1x)")
        ->check(WholeNumber(48, 480))
        ->default_str("192");

    CLI::App* analyze = b.Command("analyze", "DC offset, RMS and peak per channel, and a plot of one file or of an "
                                             "input and its output overlaid");
    b.Argument(analyze, "IN", "the audio file");
    b.Argument(analyze, "OUT", "a second file, overlaid (an output of IN)", false);
    b.Option(analyze, "--plot", "FILE.png", "draw the waveforms, spectra and DC levels into FILE.png");
    b.Option(analyze, "--ppi", "N", "pixels per inch of the plot (96: 1x)")
        ->check(WholeNumber(48, 480))
        ->default_str("192");
    b.Flag(analyze, "--json", "one JSON object per file, a line each");

    CLI::App* validate = b.Command("validate", "checks of the plug-in contract, each in a child process; "
                                               "exit 0 only when none failed");
    b.Option(validate, "--level", "1..10", "how many and how hard the checks are")
        ->check(WholeNumber(1, 10))
        ->default_str("5");
    b.Option(validate, "--seed", "N", "seed of the randomised calls (the same seed makes the same calls)")
        ->check(WholeNumber(0, LLONG_MAX));
    b.Option(validate, "--repeat", "N", "run each check N times")->check(WholeNumber(1, 1000))->default_str("1");
    b.Option(validate, "--timeout", "SECONDS", "a check that takes longer is stopped and reported as a time-out")
        ->check(WholeNumber(1, 3600))
        ->default_str("30");
    b.Flag(validate, "--json", "the results as JSON");
    b.Repeated(validate, "--only", "NAME", "run only the named checks (repeatable)");
    b.Repeated(validate, "--skip", "NAME", "leave out the named checks (repeatable)");

    CLI::App* snapshot = b.Command("snapshot", "show the editor in a host window and write the plug-in's own "
                                               "24-bit snapshot of it as a PNG");
    b.Argument(snapshot, "OUT.png", "the picture to write");
    b.Option(snapshot, "--status", "on|off", "the switch before the snapshot")->check(status);
    b.Option(snapshot, "--state", "FILE", "a saved state loaded first");
    b.Option(snapshot, "--ppi", "N", "the desktop's pixels per inch (and the user's \"Main PPI\" and \"Popups PPI\")")
        ->check(WholeNumber(24, 960))
        ->default_str("96");

    CLI::App* editor = b.Command("editor", "open the editor in a host window and play SCRIPT on it, printing every "
                                           "request, notification and hint the plug-in sends (the README lists the "
                                           "script's actions)");
    b.Argument(editor, "SCRIPT", "one action a line (with --window it may be left out: the editor is shown)", false);
    b.Option(editor, "--capture-dir", "DIR", "where the script's captures go (default: the current folder)");
    b.Option(editor, "--ppi", "N",
             "the monitors' pixels per inch and the user's \"Main PPI\" and \"Popups PPI\" (default: as the desktop "
             "and the user's settings say); the desktop must be at least N x 512 / 96 pixels high")
        ->check(WholeNumber(96, 384));
    b.Flag(editor, "--window",
           "after the script, show the host window in a real window of the display (X11) and pass the real mouse, "
           "wheel and keys into it, until the window is closed");

    CLI::App* diff = b.Command("diff", "largest difference of two audio files, its place, and the RMS difference");
    b.Argument(diff, "A", "an audio file");
    b.Argument(diff, "B", "an audio file");
    b.Option(diff, "--threshold", "DB", "exit 1 when the largest difference is above DB (default: any difference)")
        ->check(Level());
}

// Keeps the report to one line: an exception's text may hold line breaks, which become spaces, and
// spaces at the end are dropped.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

} // namespace

int ParseCommandLine(int argc, char** argv, Args& args) {
    // The callbacks append, so values from an earlier call would otherwise stay in front of the
    // new ones.
    args = Args{};
    args.plugin = DefaultPluginPath();
    CLI::App app("velto-host loads the plug-in library by path, as a third-party host would, and drives it "
                 "through the contract.",
                 "velto-host");
    app.require_subcommand(1, 1);
    // Options are spelled with dashes everywhere: a path that starts with
    // '/' (a script's under Wine) is a file, not a Windows-style option.
    // Set before the commands, which take it over.
    app.allow_windows_style_options(false);
    app.footer("Exit status: 0 done, 2 bad input or a plug-in that cannot run (one line on stderr), other values as "
               "a command says. velto-host COMMAND --help tells more of each command.\n\n" +
               std::string(kPartialOutputNote));
    Define(app, args);
    if (argc < 2) {
        std::fputs(app.help().c_str(), stderr);
        return 2;
    }
    // A word where a command belongs that names none is said as such (the
    // parser would only say that a command is missing).
    const auto all = [](CLI::App*) { return true; };
    CLI::App* level = &app;
    // Walks down the commands as far as the words name them. 'state save s.bin' goes from the app
    // to state to save, which has no commands below it, so s.bin is left alone. The filter
    // matters: without one, get_subcommands lists only commands already parsed, and there are none
    // yet.
    for (int i = 1; i < argc && !level->get_subcommands(all).empty(); ++i) {
        const std::string word = argv[i];
        // From the first option on the parser takes over, as the next word may be that option's
        // value.
        if (word.rfind("-", 0) == 0) break;
        CLI::App* next = nullptr;
        for (CLI::App* c : level->get_subcommands(all))
            if (c->get_name() == word) next = c;
        if (!next) {
            std::fprintf(stderr, "velto-host: unknown command '%s' (%s --help)\n", word.c_str(),
                         (level == &app ? std::string("velto-host") : "velto-host " + level->get_name()).c_str());
            return 2;
        }
        level = next;
    }
    try {
        // The callbacks fill args in here. The help exceptions derive from ParseError, so their
        // handlers must stand before its own, or a request for help would end as an error with
        // status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The help of the command that was asked about, under its full name.
        const CLI::App* asked = &app;
        // help() puts the command's own name after the prefix, so the prefix holds only the levels
        // above. For 'state save --help' it grows from velto-host to velto-host state, and the
        // usage line names velto-host state save.
        std::string prefix;
        for (const CLI::App* c = &app;;) {
            const auto used = c->get_subcommands();
            if (used.empty()) break;
            prefix = prefix.empty() ? "velto-host" : prefix + " " + c->get_name();
            asked = c = used.front();
        }
        std::fputs(asked->help(prefix).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        const CLI::App* asked = &app;
        for (const CLI::App* c = &app;;) {
            const auto used = c->get_subcommands();
            if (used.empty()) break;
            asked = c = used.front();
        }
        std::string where = "velto-host";
        // Goes from the innermost command outwards and inserts at 10, the length of "velto-host",
        // so outer names land in front of inner ones: first velto-host save, then velto-host state
        // save. Another program name needs another number.
        for (const CLI::App* c = asked; c && c != &app; c = c->get_parent()) where.insert(10, " " + c->get_name());
        std::fprintf(stderr, "velto-host: %s (%s --help)\n", OneLine(e.what()).c_str(), where.c_str());
        return 2;
    }
    // The other returns are 0 and 2, so -1 stands apart as the go-ahead to run the command.
    return -1;
}
