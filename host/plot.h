// Pictures of what the effect did, drawn with the project's own surfaces,
// vector paths and fonts: the waveforms of the whole run and of its first
// 50 ms, the spectra, and each channel's DC level, of one file or of two
// (an input and an output) overlaid.
//
// Threads: the main thread; the drawing services are started once per
// process (signal library, font cache) and stay up until exit.
#pragma once

#include <string>
#include <vector>

struct PlotSeries {
    std::string Name;        // legend text
    std::vector<float> Data; // interleaved
    int Channels = 0;
    int SampleRate = 0;
};

// Draws series (one or two; the first decides the channel panels and the
// time axis) into a PNG at ppi pixels per inch (96: 1x, 192: 2x, for sharp
// screens). The file is written through a temporary file and a rename.
// Throws HostError when the drawing services cannot start (a companion
// library missing) or the file cannot be written.
void WritePlot(const std::string& path, const std::vector<PlotSeries>& series, int ppi);
