/*
 * Renders one or two interleaved sample runs into a bitmap and saves it as a PNG, with a column
 * per channel of the first run holding an envelope, a 50 ms close-up and a log-frequency spectrum.
 * WritePlot checks its input, starts the drawing services, derives one vertical range for all
 * waveforms, then draws axes first and clipped data over them. Layout is in logical 96-PPI units
 * that Painter scales, but the Axes mappings already return device pixels, so their results are
 * divided by the scale before they go to Fill or Text.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis.h"
#include "audio_io.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "framework/stream.h"
#include "gfx/dib.h"
#include "gfx/dib_vector.h"
#include "gfx/vector_slots.h"
#include "host_error.h"
#include "platform/utf.h"
#include "text/font_aliases.h"
#include "text/font_cache_abi.h"
#include "text/quick_font.h"
#include "text/text_draw.h"

namespace vs = vector_slots;

namespace {

// Opaque premultiplied pixels.
constexpr uint32_t kPaper = 0xFFFFFFFF, kPanel = 0xFFF6F7F9, kGrid = 0xFFDFE3E8, kAxis = 0xFF6B7380, kInk = 0xFF1E2430,
                   kMuted = 0xFF5B6472;
constexpr uint32_t kSeriesColour[2] = {0xFF3A6FB5, 0xFFDD6F1F};

// Logical layout at 96 pixels per inch.
constexpr double kWidth = 980, kHeight = 800, kMarginLeft = 64, kMarginRight = 24, kTop = 78, kRowGap = 44,
                 kColumnGap = 64, kBottom = 40, kZoomSeconds = 0.050;
// The spectrum starts at 1 Hz, where a DC blocker's work shows.
constexpr double kLowestHz = 1;

// Segments of 2^order samples: as long as half the run allows (so a few
// overlapping segments average the noise), at most 2^17 (0.37 Hz bins at
// 48 kHz), at least 2^10.
int SpectrumOrder(long long frames) {
    // The loop stops at the largest power of two that fits the run: 48000 frames end at order 15,
    // since 32768 fits and 65536 does not. Under 2048 frames the order stays 10, even if the run
    // is shorter than one such segment.
    int order = 10;
    while (order < 17 && (2LL << order) <= frames) ++order;
    return order;
}

void StartDrawing() {
    static bool started = false;
    if (started) return;
    ResolveFolders();
    if (!LoadSignalLibrary()) throw HostError("cannot draw: the signal library (dsp_ippv2) is missing or incomplete");
    TextStartup();
    // Set only after every step has succeeded, so a call that throws leaves it false and the next
    // call starts again from ResolveFolders.
    started = true;
}

struct Box {
    double Left, Top, Right, Bottom;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
};

// Round tick steps: 1, 2 or 5 times a power of ten, about count per span.
double NiceStep(double span, int count) {
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached only if rounding in the logarithm leaves raw a hair above ten times the power.
    return 10 * power;
}

std::string Format(double v, double step) {
    char b[32];
    // As many decimals as the step needs: 0.5 gives one, 0.01 gives two. The 1e-9 keeps a power of
    // ten whose logarithm comes out slightly too large from gaining a digit.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    // Ticks are built by repeated addition, so the one at zero may be a tiny residue; it is
    // printed as a plain 0 instead of "-0.0".
    std::snprintf(b, sizeof b, "%.*f", decimals, std::fabs(v) < step * 1e-6 ? 0.0 : v);
    return b;
}

// Drawing front end over one bitmap, which it references and does not own, so the bitmap must
// outlive it. Fill, Text and Clip take logical units and scale them; Polyline takes device pixels.
class Painter {
public:
    Painter(TDIB& dib, double scale) : dib_(dib), s_(scale), r_(Renderer(dib)) {
        if (!r_) throw HostError("cannot draw: the signal library has no vector renderer");
        label_.SetName("P_Normal");
        label_.SetHeight(float(12 * scale));
        title_.SetName("P_NormalBold");
        title_.SetHeight(float(16 * scale));
        small_.SetName("P_Normal");
        small_.SetHeight(float(11 * scale));
        // Left at 12 whatever the scale, unlike the three drawing fonts, because TextWidth has to
        // answer in logical units.
        measure_.SetName("P_Normal");
        measure_.SetHeight(12);
    }
    double S(double logical) const { return logical * s_; }

    void Fill(const Box& b, uint32_t colour, int32_t opacity = 256) {
        // Each edge is rounded by itself, so boxes that share an edge meet without a gap or an
        // overlap.
        dib_.FillRect(TRect{int32_t(std::lround(S(b.Left))), int32_t(std::lround(S(b.Top))),
                            int32_t(std::lround(S(b.Right))), int32_t(std::lround(S(b.Bottom)))},
                      colour, opacity);
    }
    // A path in device pixels, stroked.
    void Polyline(const std::vector<std::pair<double, double>>& points, uint32_t colour, double width, double dash = 0,
                  double gap = 0) {
        // A single point has no segment to stroke.
        if (points.size() < 2) return;
        vs::Get<vs::NoArgs>(r_, VS_BeginPath)(r_);
        vs::Get<vs::Point>(r_, VS_MoveTo)(r_, points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i)
            vs::Get<vs::Point>(r_, VS_LineTo)(r_, points[i].first, points[i].second);
        vs::Get<vs::Point>(r_, VS_SetDash)(r_, dash, gap);
        vs::Get<vs::SetDouble>(r_, VS_SetLineWidth)(r_, width);
        vs::Get<vs::SetColor>(r_, VS_SetLineColor)(r_, colour);
        vs::Get<vs::Draw>(r_, VS_Draw)(r_, VD_Stroke);
        // The dash pattern stays in the renderer after the stroke, so it is cleared here for
        // whatever is drawn through it next.
        vs::Get<vs::Point>(r_, VS_SetDash)(r_, 0, 0);
    }
    void Text(const std::string& text, double x, double y, uint32_t flags, uint32_t colour, int which = 0,
              bool backed = false) {
        TQuickFont& f = which == 1 ? title_ : which == 2 ? small_ : label_;
        const std::u16string t = os::ToUtf16(text);
        if (backed) {
            // A veil of the panel's colour under a label that sits on data.
            double w = 0, h = 0;
            f.TextExtent(t, 0, w, h);
            // The veil's left edge and baseline side follow the anchor: right-aligned text ends at
            // x, and bottom-aligned text ends at y. Centred anchors are not worked out here, so
            // backed labels should use left or right with top or bottom, as DrawDcLevel does.
            const double l = (flags & TF_HALIGN_MASK) == TF_RIGHT ? S(x) - w : S(x);
            const double b = (flags & TF_VALIGN_MASK) == TF_BOTTOM ? S(y) : S(y) + h;
            dib_.FillRect(TRect{int32_t(std::floor(l - S(2))), int32_t(std::floor(b - h)),
                                int32_t(std::ceil(l + w + S(2))), int32_t(std::ceil(b))},
                          kPanel, 210);
        }
        DrawTextAt(dib_, f, t, S(x), S(y), flags, colour, 256);
    }
    // In logical pixels: measured at the label's 96-PPI size, so the layout
    // is the same at every resolution.
    double TextWidth(const std::string& text) {
        double w = 0, h = 0;
        measure_.TextExtent(os::ToUtf16(text), 0, w, h);
        return w;
    }
    // Rounds outwards, so pixels partly covered by the box stay drawable; null lifts the clip.
    // Labels lie outside the panel boxes, so the clip must be lifted before the next axes are
    // drawn.
    void Clip(const Box* b) {
        if (b)
            dib_.SetClipRect(TRect{int32_t(std::floor(S(b->Left))), int32_t(std::floor(S(b->Top))),
                                   int32_t(std::ceil(S(b->Right))), int32_t(std::ceil(S(b->Bottom)))});
        else
            dib_.ResetClip();
    }
    TDIB& Dib() { return dib_; }

private:
    TDIB& dib_;
    double s_;
    TVectorRenderer* r_;
    TQuickFont label_, title_, small_, measure_;
};

// A panel's frame, grid, ticks and labels; maps values to device pixels.
struct Axes {
    Box B;
    double X0, X1, Y0, Y1;
    bool LogX = false;
    double Scale = 1;
    double Px(double x) const {
        const double t =
            LogX ? (std::log10(x) - std::log10(X0)) / (std::log10(X1) - std::log10(X0)) : (x - X0) / (X1 - X0);
        return (B.Left + t * B.Width()) * Scale;
    }
    // Rows grow downwards, so Y0 lands on the bottom edge and Y1 on the top edge.
    double Py(double y) const { return (B.Bottom - (y - Y0) / (Y1 - Y0) * B.Height()) * Scale; }
};

void DrawAxes(Painter& p, const Axes& a, const std::string& title, const std::string& xUnit, double xTickScale) {
    p.Fill(a.B, kPanel);
    // Horizontal grid and value labels.
    const double yStep = NiceStep(a.Y1 - a.Y0, 5);
    // Starts at the first multiple of the step inside the range: -140 to 0 has a step of 50 and
    // gets -100, -50 and 0. The small tolerance keeps the last tick when the repeated additions
    // overshoot it by rounding.
    for (double y = std::ceil(a.Y0 / yStep) * yStep; y <= a.Y1 + yStep * 1e-9; y += yStep) {
        const double py = a.Py(y) / a.Scale;
        p.Fill(Box{a.B.Left, py - 0.5, a.B.Right, py + 0.5}, kGrid);
        p.Text(Format(y, yStep), a.B.Left - 6, py, TF_RIGHT | TF_VCENTER, kMuted, 2);
    }
    // Vertical grid and time or frequency labels.
    std::vector<double> ticks;
    if (a.LogX) {
        // Whole decades only, so from 1 Hz to 24 kHz the ticks are 1, 10, 100, 1000 and 10000, the
        // last two labelled 1k and 10k.
        for (double d = std::pow(10.0, std::ceil(std::log10(a.X0))); d <= a.X1; d *= 10) ticks.push_back(d);
    } else {
        // The step is chosen in the displayed unit and converted back, so labels come out round:
        // 0.05 s with a factor of 1000 is 50 ms, which gives steps of 10 ms, or 0.01 s on the
        // axis.
        const double xStep = NiceStep((a.X1 - a.X0) * xTickScale, 8) / xTickScale;
        for (double x = std::ceil(a.X0 / xStep) * xStep; x <= a.X1 + xStep * 1e-9; x += xStep) ticks.push_back(x);
    }
    for (double x : ticks) {
        const double px = a.Px(x) / a.Scale;
        p.Fill(Box{px - 0.5, a.B.Top, px + 0.5, a.B.Bottom}, kGrid);
        std::string text;
        if (a.LogX)
            text = x >= 1000 ? Format(x / 1000, 1) + "k" : Format(x, 1);
        else
            text = Format(x * xTickScale, NiceStep((a.X1 - a.X0) * xTickScale, 8));
        p.Text(text, px, a.B.Bottom + 4, TF_HCENTER, kMuted, 2);
    }
    // Frame: the axis lines left and bottom.
    p.Fill(Box{a.B.Left - 1, a.B.Top, a.B.Left, a.B.Bottom + 1}, kAxis);
    p.Fill(Box{a.B.Left - 1, a.B.Bottom, a.B.Right, a.B.Bottom + 1}, kAxis);
    p.Text(title, a.B.Left, a.B.Top - 6, TF_BOTTOM, kInk);
    p.Text(xUnit, a.B.Right, a.B.Bottom + 18, TF_RIGHT, kMuted, 2);
}

// Per device column the smallest and largest sample of the column's span
// (the whole run does not fit as a line), as a filled band.
void DrawEnvelope(Painter& p, const Axes& a, const PlotSeries& s, int channel, uint32_t colour, int32_t opacity) {
    const long long frames = (long long)(s.Data.size() / size_t(s.Channels));
    const double left = a.B.Left * a.Scale, right = a.B.Right * a.Scale;
    // The axis follows the first series, so a longer second one is cut at the right edge, and a
    // shorter one ends at its own last frame.
    const long long last = std::min(frames, (long long)std::ceil(a.X1 * s.SampleRate));
    const int columns = int(std::lround(right - left));
    for (int col = 0; col < columns; ++col) {
        const double t0 = a.X0 + (a.X1 - a.X0) * col / columns, t1 = a.X0 + (a.X1 - a.X0) * (col + 1) / columns;
        // Rounding outwards leaves no frame out between columns. With 48000 frames over 892
        // columns, column 0 takes frames 0 to 53 and column 1 begins at 53 again.
        long long f0 = (long long)std::floor(t0 * s.SampleRate), f1 = (long long)std::ceil(t1 * s.SampleRate);
        f0 = std::max(0LL, f0);
        // At least one frame per column, for runs with fewer frames than columns.
        f1 = std::min(last, std::max(f1, f0 + 1));
        // Start frames only grow with the column, so once one column is past the end the rest are
        // too.
        if (f0 >= f1) break;
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (long long f = f0; f < f1; ++f) {
            const float v = s.Data[size_t(f * s.Channels + channel)];
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Still the starting infinities: the column held no finite sample and stays blank.
        if (lo > hi) continue;
        const double top = std::max(a.Py(hi), a.B.Top * a.Scale), bottom = std::min(a.Py(lo), a.B.Bottom * a.Scale);
        const int x = int(std::lround(left)) + col;
        // The extra row keeps the band at least one pixel high, so silence shows as a line.
        p.Dib().FillRect(TRect{x, int32_t(std::floor(top)), x + 1, int32_t(std::ceil(bottom)) + 1}, colour, opacity);
    }
}

void DrawSamples(Painter& p, const Axes& a, const PlotSeries& s, int channel, uint32_t colour) {
    const long long frames = (long long)(s.Data.size() / size_t(s.Channels));
    // Goes at least to the right edge so the line does not stop short: 50 ms at 48 kHz ends with
    // frame 2400, exactly on it. Counting starts at frame 0, which suits an axis that begins at
    // zero.
    const long long last = std::min(frames, (long long)std::ceil(a.X1 * s.SampleRate) + 1);
    std::vector<std::pair<double, double>> points;
    for (long long f = 0; f < last; ++f) {
        float v = s.Data[size_t(f * s.Channels + channel)];
        // A non-finite sample is drawn as zero, which keeps the line connected and the coordinates
        // valid.
        if (!std::isfinite(v)) v = 0;
        points.emplace_back(a.Px(double(f) / s.SampleRate), a.Py(std::clamp<double>(v, a.Y0, a.Y1)));
    }
    p.Polyline(points, colour, 1.4 * a.Scale);
}

void DrawDcLevel(Painter& p, const Axes& a, double dc, uint32_t colour, int index) {
    if (dc < a.Y0 || dc > a.Y1) return;
    const double y = a.Py(dc);
    p.Polyline({{a.B.Left * a.Scale, y}, {a.B.Right * a.Scale, y}}, colour, 1.5 * a.Scale, 6 * a.Scale, 4 * a.Scale);
    char b[48];
    std::snprintf(b, sizeof b, "DC %+.4f", dc);
    // The first series' label at the right end, the second's at the left,
    // so that two levels close together stay readable.
    if (index == 0)
        p.Text(b, a.B.Right - 4, y / a.Scale - 3, TF_RIGHT | TF_BOTTOM, colour, 2, true);
    else
        p.Text(b, a.B.Left + 4, y / a.Scale - 3, TF_BOTTOM, colour, 2, true);
}

void DrawSpectrum(Painter& p, const Axes& a, const std::vector<double>& db, int rate, uint32_t colour) {
    if (db.size() < 2) return;
    // The bins run from 0 Hz to half the rate, so n bins come from a segment of 2(n - 1) samples:
    // 65537 bins at 48 kHz are 0.366 Hz apart.
    const double binHz = double(rate) / double(2 * (db.size() - 1));
    const double left = a.B.Left * a.Scale, right = a.B.Right * a.Scale;
    std::vector<std::pair<double, double>> points;
    // Per device column the loudest bin inside it; where a column holds no
    // bin (low frequencies) the level between the two bins around it.
    for (double x = left; x <= right; x += 1) {
        const double t0 = (x - left) / (right - left), t1 = (x + 1 - left) / (right - left);
        // Equal steps in x are equal ratios in frequency, matching the LogX mapping of Axes.
        const double f0 = a.X0 * std::pow(a.X1 / a.X0, t0), f1 = a.X0 * std::pow(a.X1 / a.X0, t1);
        size_t k0 = size_t(std::ceil(f0 / binHz)), k1 = size_t(std::floor(f1 / binHz));
        double v;
        // No bin falls in this column. With 0.366 Hz bins the column at 1 Hz spans positions 2.73
        // to 2.76, so k0 is 3 and k1 is 2, and the level is taken 73 percent of the way from bin 2
        // to bin 3.
        if (k0 > k1) {
            const double at = f0 / binHz;
            // Held to the last pair of bins, with t capped at 1, so a frequency above the series'
            // own range reads the last bin and not past the end.
            const size_t below = std::min(db.size() - 2, size_t(at));
            const double t = std::min(1.0, at - double(below));
            v = db[below] + (db[below + 1] - db[below]) * t;
        } else {
            // Stays minus infinity if all the column's bins lie above this series' range, as with
            // a lower sample rate than the first; the clamp below then puts the point on the
            // panel's floor.
            v = -std::numeric_limits<double>::infinity();
            for (size_t k = k0; k <= k1 && k < db.size(); ++k) v = std::max(v, db[k]);
        }
        points.emplace_back(x, a.Py(std::clamp(v, a.Y0, a.Y1)));
    }
    p.Polyline(points, colour, 1.3 * a.Scale);
}

} // namespace

void WritePlot(const std::string& path, const std::vector<PlotSeries>& series, int ppi) {
    if (series.empty() || series.size() > 2) throw HostError("a plot shows one or two files");
    for (const auto& s : series)
        if (s.Channels < 1 || s.Channels > 2 || s.SampleRate <= 0) throw HostError("cannot plot " + s.Name);
    StartDrawing();
    const double scale = ppi / 96.0;
    TDIB dib(int32_t(std::lround(kWidth * scale)), int32_t(std::lround(kHeight * scale)), 32);
    dib.FillRect(dib.BoundsRect(), kPaper);
    Painter p(dib, scale);

    const PlotSeries& first = series[0];
    const int channels = first.Channels;
    const double seconds = double(first.Data.size() / size_t(channels)) / first.SampleRate;
    std::vector<AudioSummary> summaries;
    // Starting at zero keeps the zero line in range even when all samples have one sign.
    double lo = 0, hi = 0;
    for (const auto& s : series) {
        summaries.push_back(Summarise(s.Data, s.Channels, s.SampleRate));
        for (float v : s.Data)
            if (std::isfinite(v)) lo = std::min<double>(lo, v), hi = std::max<double>(hi, v);
    }
    // The floor of 1e-3 gives a silent or empty run a usable range, as NiceStep cannot take a zero
    // span.
    const double reach = std::max({std::fabs(lo), std::fabs(hi), 1e-3});
    const double yStep = NiceStep(2 * reach, 4);
    // The range is symmetric and ends on a round step: a peak of 0.8 gives a step of 0.5 and an
    // axis from -1 to 1.
    const double yTop = std::ceil(reach / yStep) * yStep;

    p.Text(series.size() == 2 ? "Input and output" : "Waveform and spectrum", kMarginLeft, 14, 0, kInk, 1);
    // Legend: a swatch and the name of each series.
    double lx = kMarginLeft;
    for (size_t i = 0; i < series.size(); ++i) {
        p.Fill(Box{lx, 46, lx + 18, 50}, kSeriesColour[i]);
        p.Text(series[i].Name, lx + 24, 48, TF_VCENTER, kInk);
        lx += 24 + p.TextWidth(series[i].Name) + 28;
    }
    char info[96];
    std::snprintf(info, sizeof info, "%d Hz, %.2f s, %s", first.SampleRate, seconds, channels == 2 ? "stereo" : "mono");
    p.Text(info, kWidth - kMarginRight, 48, TF_RIGHT | TF_VCENTER, kMuted);

    // Mono gets one column of 892 units, stereo two of 414 with the gap between them; each of the
    // three rows is 198 high.
    const double columnWidth = (kWidth - kMarginLeft - kMarginRight - (channels - 1) * kColumnGap) / channels;
    const double rowHeight = (kHeight - kTop - kBottom - 2 * kRowGap) / 3;
    const double nyquist = first.SampleRate / 2.0;
    for (int c = 0; c < channels; ++c) {
        const double left = kMarginLeft + c * (columnWidth + kColumnGap);
        const std::string name = channels == 2 ? (c == 0 ? "Left" : "Right") : "Mono";
        Axes whole{{left, kTop, left + columnWidth, kTop + rowHeight}, 0, std::max(seconds, 1e-3), -yTop, yTop};
        Axes zoom{{left, kTop + rowHeight + kRowGap, left + columnWidth, kTop + 2 * rowHeight + kRowGap},
                  0,
                  kZoomSeconds,
                  -yTop,
                  yTop};
        Axes spectrum{{left, kTop + 2 * (rowHeight + kRowGap), left + columnWidth, kTop + 3 * rowHeight + 2 * kRowGap},
                      kLowestHz,
                      std::max(nyquist, 10 * kLowestHz),
                      -140,
                      0,
                      true};
        // Scale is not part of the initialisers above, so it has to be set before anything maps
        // through these axes.
        for (Axes* a : {&whole, &zoom, &spectrum}) a->Scale = scale;
        DrawAxes(p, whole, name + ": the whole run", "s", 1);
        DrawAxes(p, zoom, name + ": the first 50 ms", "ms", 1000);
        DrawAxes(p, spectrum, name + ": spectrum", "Hz, dBFS", 1);
        for (size_t i = 0; i < series.size(); ++i) {
            const PlotSeries& s = series[i];
            // A mono second series next to a stereo first one appears in both columns; a stereo
            // one next to a mono first shows only its first channel.
            const int ch = std::min(c, s.Channels - 1);
            p.Clip(&whole.B);
            DrawEnvelope(p, whole, s, ch, kSeriesColour[i], series.size() == 2 && i == 0 ? 140 : 220);
            p.Clip(&zoom.B);
            DrawSamples(p, zoom, s, ch, kSeriesColour[i]);
            p.Clip(&spectrum.B);
            DrawSpectrum(
                p, spectrum,
                PowerSpectrumDb(s.Data, s.Channels, ch, SpectrumOrder((long long)(s.Data.size()) / s.Channels)),
                s.SampleRate, kSeriesColour[i]);
            p.Clip(nullptr);
        }
        // DC levels on top of both waveform panels.
        for (size_t i = 0; i < series.size(); ++i) {
            const int ch = std::min(c, series[i].Channels - 1);
            const double dc = summaries[i].Stats[size_t(ch)].Dc;
            p.Clip(&whole.B);
            DrawDcLevel(p, whole, dc, kSeriesColour[i], int(i));
            p.Clip(&zoom.B);
            DrawDcLevel(p, zoom, dc, kSeriesColour[i], int(i));
            p.Clip(nullptr);
        }
    }

    TMemoryStream png;
    dib.SaveToPNG(png, 0);
    const auto* bytes = static_cast<const uint8_t*>(png.Memory());
    // The target is touched only here, after all drawing and encoding, so an earlier exception
    // leaves an existing picture as it was.
    WriteFileAtomically(path, std::vector<uint8_t>(bytes, bytes + png.Size()));
}
