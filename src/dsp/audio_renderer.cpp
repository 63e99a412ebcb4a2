#include "dsp/audio_renderer.h"

#include <cmath>
#include <cstdlib>

TAudioRenderer::TAudioRenderer(const TAudioRenderer* tmpl) {
    SetSampleRate(tmpl && tmpl->SampleRate > 0 ? tmpl->SampleRate : 44100);
}

TAudioRenderer::~TAudioRenderer() {
    for (TRenderBuffer& b : Buffers) {
        std::free(b.Block);
        b.Block = nullptr;
    }
}

bool TAudioRenderer::SetSampleRate(int32_t rate) {
    if (rate <= 0) return false;
    const long double r = rate;
    SampleRate = rate;
    SamplePeriod = double(1.0L / r);
    RateRatio = double(44100.0L / r);
    RadiansPerHz = double(6.283185307179586L * SamplePeriod);
    NyquistLimit = float(r * 0.4999L);
    MsStep = float(RateRatio * 0.001L);
    MsStep10 = float(MsStep * 10.0L);
    MsStep32k = float(MsStep * 32768.0L);
    Smoothing15ms = float(std::exp(std::log(0.01L) / (long double)SamplesForMs(15)));
    return true;
}

double TAudioRenderer::SamplesForMs(double ms) const { return double(ms * 0.001L * SampleRate); }
