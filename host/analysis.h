// What a user of a DC blocker wants to know about a file: per channel the
// DC offset, RMS and peak, and the spectrum (through the signal library's
// FFT).
//
// Threads: any; no shared state. Spectrum needs the signal table bound.
#pragma once

#include <string>
#include <vector>

struct ChannelStats {
    double Dc = 0;     // mean of every sample
    double RmsDb = 0;  // dBFS, -inf for silence
    double PeakDb = 0; // dBFS of the largest magnitude, -inf for silence
};

struct AudioSummary {
    int Channels = 0;
    int SampleRate = 0;
    long long Frames = 0;
    std::vector<ChannelStats> Stats;
};

// Over interleaved samples; non-finite samples count as 0 in the means.
AudioSummary Summarise(const std::vector<float>& data, int channels, int sampleRate);

// Power spectrum of one channel in dBFS (a full-scale sine reads 0 dB):
// Welch's average of Hann-windowed segments of 2^order samples with half
// overlap (shorter input: one zero-padded segment). Element k is the bin
// at k x rate / 2^order, for k in [0, 2^(order-1)]. Empty when the FFT
// cannot be set up (the signal library missing).
std::vector<double> PowerSpectrumDb(const std::vector<float>& data, int channels, int channel, int order = 13);

// The summary as printed by `analyze` (text, or one JSON object).
std::string FormatSummary(const std::string& path, const AudioSummary& s, bool json);
