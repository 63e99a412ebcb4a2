// velto-host analyze: the numbers and the picture of one file, or of an
// input and its output overlaid.
#include <cstdio>
#include <filesystem>

#include "analysis.h"
#include "audio_io.h"
#include "commands.h"
#include "plot.h"

int CmdAnalyze(const Args& a) {
    if (a.positional.empty() || a.positional.size() > 2)
        throw UsageError("usage: velto-host analyze IN [OUT] [--plot FILE.png] [--ppi N] [--json]");
    const int ppi = int(ParseInteger("--ppi", a.Get("--ppi", "192"), 48, 480));
    const bool json = a.Has("--json");
    std::vector<PlotSeries> series;
    for (const std::string& path : a.positional) {
        PlotSeries s;
        s.Name = std::filesystem::path(path).filename().string();
        s.Data = ReadAll(path, &s.Channels, &s.SampleRate);
        const AudioSummary summary = Summarise(s.Data, s.Channels, s.SampleRate);
        std::fputs(FormatSummary(path, summary, json).c_str(), stdout);
        series.push_back(std::move(s));
    }
    if (a.Has("--plot")) {
        const std::string plot = a.Get("--plot");
        WritePlot(plot, series, ppi);
        if (!json) std::printf("plot: %s\n", plot.c_str());
    }
    return 0;
}
