#include "analysis.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "dsp/signal_table.h"

namespace {

double Db(double amplitude) {
    return amplitude > 0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

std::string Number(double v, const char* format, bool json) {
    if (std::isinf(v)) return json ? "null" : (v < 0 ? "-inf" : "inf");
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// JSON string body: quotes, backslashes and control characters escaped.
std::string JsonText(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

AudioSummary Summarise(const std::vector<float>& data, int channels, int sampleRate) {
    AudioSummary s;
    s.Channels = channels;
    s.SampleRate = sampleRate;
    s.Frames = channels > 0 ? (long long)(data.size() / size_t(channels)) : 0;
    s.Stats.resize(size_t(std::max(channels, 0)));
    for (int c = 0; c < channels; ++c) {
        // Sums in double over at most a few hundred million samples: the
        // rounding stays far below what is printed.
        double sum = 0, squares = 0, peak = 0;
        for (long long i = 0; i < s.Frames; ++i) {
            const double v = data[size_t(i * channels + c)];
            if (!std::isfinite(v)) continue;
            sum += v;
            squares += v * v;
            peak = std::max(peak, std::fabs(v));
        }
        const double n = double(std::max(1LL, s.Frames));
        s.Stats[size_t(c)] = {sum / n, Db(std::sqrt(squares / n)), Db(peak)};
    }
    return s;
}

std::vector<double> PowerSpectrumDb(const std::vector<float>& data, int channels, int channel, int order) {
    const int n = 1 << order;
    int setupSize = 0, initSize = 0, bufferSize = 0;
    if (!Signal.ippsFFTGetSize_R_32f || !Signal.ippsFFTInit_R_32f || !Signal.ippsFFTFwd_RToCCS_32f) return {};
    if (Signal.ippsFFTGetSize_R_32f(order, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &setupSize, &initSize, &bufferSize) !=
        ippStsNoErr)
        return {};
    std::vector<Ipp8u> setup(static_cast<size_t>(setupSize)), init(static_cast<size_t>(std::max(initSize, 1))),
        buffer(static_cast<size_t>(std::max(bufferSize, 1)));
    IppsFFTSpec_R_32f* fft = nullptr;
    if (Signal.ippsFFTInit_R_32f(&fft, order, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, setup.data(), init.data()) !=
        ippStsNoErr)
        return {};

    const long long frames = channels > 0 ? (long long)(data.size() / size_t(channels)) : 0;
    std::vector<float> window(static_cast<size_t>(n)), segment(static_cast<size_t>(n)), ccs(static_cast<size_t>(n) + 2);
    double windowSum = 0;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * kPi * i / n));
        windowSum += window[size_t(i)];
    }
    std::vector<double> power(size_t(n / 2 + 1), 0.0);
    int segments = 0;
    const long long hop = n / 2;
    for (long long start = 0; segments == 0 || start + n <= frames; start += hop) {
        for (int i = 0; i < n; ++i) {
            const long long f = start + i;
            float v = f < frames ? data[size_t(f * channels + channel)] : 0.0f;
            if (!std::isfinite(v)) v = 0.0f;
            segment[size_t(i)] = v * window[size_t(i)];
        }
        if (Signal.ippsFFTFwd_RToCCS_32f(segment.data(), ccs.data(), fft, buffer.data()) != ippStsNoErr) return {};
        for (int k = 0; k <= n / 2; ++k) {
            const double re = ccs[size_t(2 * k)], im = ccs[size_t(2 * k + 1)];
            power[size_t(k)] += re * re + im * im;
        }
        ++segments;
        if (start + n >= frames) break;
    }
    // A sine of amplitude A gives a peak of A x sum(w) / 2 in its bin (both
    // halves of the spectrum folded into one): scaled so that it reads A.
    const double scale = 2.0 / windowSum;
    std::vector<double> db(power.size());
    for (size_t k = 0; k < power.size(); ++k)
        db[k] = 10.0 * std::log10(std::max(power[k] / segments * scale * scale, 1e-30));
    return db;
}

std::string FormatSummary(const std::string& path, const AudioSummary& s, bool json) {
    std::string out;
    char b[256];
    if (json) {
        std::snprintf(b, sizeof b, "{\"file\": \"%s\", \"sample_rate\": %d, \"frames\": %lld, \"seconds\": %.6f, ",
                      JsonText(path).c_str(), s.SampleRate, s.Frames,
                      s.SampleRate > 0 ? double(s.Frames) / s.SampleRate : 0.0);
        out += b;
        out += "\"channels\": [";
        for (size_t c = 0; c < s.Stats.size(); ++c) {
            const ChannelStats& st = s.Stats[c];
            out += (c ? ", " : "") + std::string("{\"dc\": ") + Number(st.Dc, "%.9g", true) +
                   ", \"rms_dbfs\": " + Number(st.RmsDb, "%.4f", true) +
                   ", \"peak_dbfs\": " + Number(st.PeakDb, "%.4f", true) + "}";
        }
        out += "]}\n";
        return out;
    }
    std::snprintf(b, sizeof b, "%s: %d channel%s at %d Hz, %lld frames (%.3f s)\n", path.c_str(), s.Channels,
                  s.Channels == 1 ? "" : "s", s.SampleRate, s.Frames,
                  s.SampleRate > 0 ? double(s.Frames) / s.SampleRate : 0.0);
    out += b;
    out += "  channel      DC offset   RMS dBFS  peak dBFS\n";
    for (size_t c = 0; c < s.Stats.size(); ++c) {
        const ChannelStats& st = s.Stats[c];
        const char* name = s.Channels == 2 ? (c == 0 ? "left " : "right") : "mono ";
        std::snprintf(b, sizeof b, "  %-7s %+13.6f %10s %10s\n", name, st.Dc, Number(st.RmsDb, "%.2f", false).c_str(),
                      Number(st.PeakDb, "%.2f", false).c_str());
        out += b;
    }
    return out;
}
