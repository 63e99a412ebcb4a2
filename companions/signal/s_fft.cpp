// Real FFTs of power-of-two length N = 2^order, forward and inverse, in the
// CCS, Pack and Perm layouts (see s_complex.cpp for the layouts).
//
// The length-N real transform runs as one complex transform of N/2 points
// (iterative radix-2^2, decimation in time) over the even/odd sample pairs,
// followed by the split that separates the two interleaved spectra.
// Forward: X[k] = sum x[n] e^(-2 pi i k n / N); inverse without scaling:
// x[n] = sum X[k] e^(+2 pi i k n / N); the flag picks 1/N or 1/sqrt(N).
//
// Memory: the transform's plan lives in the caller's pSpec memory
// (ippsFFTGetSize_R gives its size) and is read-only after Init, so one plan
// serves any number of threads. Each transform works in pBuffer; a null pBuffer
// makes the call allocate its own (the one allocating case).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "s_common.h"

using namespace velto::signal;

namespace {

constexpr int kMaxOrder = 27;
constexpr size_t kAlign = 64;

template <class T> struct Cx { T re, im; };

template <class T> struct Plan {
    uint32_t magic;
    int order, flag, n, m;
    T fwdScale, invScale;
    Cx<T>* w; // e^(-2 pi i k / N), k < max(N/2, 1)
    int* rev; // bit reversal of m points
};
template <class T> constexpr uint32_t kMagic = sizeof(T) == 4 ? 0x46543346u : 0x46543646u;

inline size_t AlignUp(size_t v) { return (v + kAlign - 1) / kAlign * kAlign; }
template <class T> T* AlignPtr(void* p) { return reinterpret_cast<T*>(AlignUp(reinterpret_cast<uintptr_t>(p))); }

template <class T> size_t SpecBytes(int order) {
    size_t n = size_t(1) << order, m = n / 2;
    size_t tw = m > 0 ? m : 1;
    return kAlign + AlignUp(sizeof(Plan<T>)) + AlignUp(tw * sizeof(Cx<T>)) + AlignUp((m > 0 ? m : 1) * sizeof(int));
}
template <class T> size_t BufferBytes(int order) {
    size_t n = size_t(1) << order;
    return kAlign + (n < 2 ? 2 : n) * sizeof(T);
}

bool FlagValid(int flag) {
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
           flag == IPP_FFT_NODIV_BY_ANY;
}

template <class T> IppStatus GetSize(int order, int flag, int* specSize, int* specBufferSize, int* bufferSize) {
    IPPS_REQUIRE(specSize, specBufferSize, bufferSize);
    if (order < 0 || order > kMaxOrder) return ippStsFftOrderErr;
    if (!FlagValid(flag)) return ippStsFftFlagErr;
    *specSize = int(SpecBytes<T>(order));
    *specBufferSize = 0;
    *bufferSize = int(BufferBytes<T>(order));
    return ippStsNoErr;
}

template <class T, class S> IppStatus Init(S** ppSpec, int order, int flag, Ipp8u* pSpec) {
    IPPS_REQUIRE(ppSpec, pSpec);
    if (order < 0 || order > kMaxOrder) return ippStsFftOrderErr;
    if (!FlagValid(flag)) return ippStsFftFlagErr;
    Plan<T>* s = AlignPtr<Plan<T>>(pSpec);
    uint8_t* p = reinterpret_cast<uint8_t*>(s) + AlignUp(sizeof(Plan<T>));
    const int n = 1 << order, m = n / 2;
    s->magic = kMagic<T>;
    s->order = order;
    s->flag = flag;
    s->n = n;
    s->m = m;
    const double sn = std::sqrt(double(n));
    s->fwdScale = T(flag == IPP_FFT_DIV_FWD_BY_N ? 1.0 / n : flag == IPP_FFT_DIV_BY_SQRTN ? 1.0 / sn : 1.0);
    s->invScale = T(flag == IPP_FFT_DIV_INV_BY_N ? 1.0 / n : flag == IPP_FFT_DIV_BY_SQRTN ? 1.0 / sn : 1.0);
    s->w = reinterpret_cast<Cx<T>*>(p);
    const int tw = m > 0 ? m : 1;
    p += AlignUp(size_t(tw) * sizeof(Cx<T>));
    s->rev = reinterpret_cast<int*>(p);
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < tw; ++k) {
        double a = -2.0 * pi * k / n;
        s->w[k] = {T(std::cos(a)), T(std::sin(a))};
    }
    int bits = order > 0 ? order - 1 : 0;
    for (int i = 0; i < (m > 0 ? m : 1); ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        s->rev[i] = r;
    }
    *ppSpec = reinterpret_cast<S*>(s);
    return ippStsNoErr;
}

template <class T> inline Cx<T> Mul(Cx<T> a, Cx<T> w) { return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re}; }

// In-place complex transform of s.m points in bit-reversed input order,
// forward (e^-i twiddles) or inverse (conjugate twiddles), no scaling.
// Radix-2^2: two radix-2 decimation-in-time stages fused into one radix-4
// pass over the data, after one plain radix-2 pass when log2(m) is odd.
template <class T> void ComplexFft(const Plan<T>& s, Cx<T>* z, bool inverse) {
    const int m = s.m;
    auto twiddle = [&](int k) {
        Cx<T> w = s.w[k];
        if (inverse) w.im = -w.im;
        return w;
    };
    int size = 1;
    int log = 0;
    while ((1 << log) < m) ++log;
    if (log % 2 == 1) {
        for (int base = 0; base < m; base += 2) {
            Cx<T> a = z[base], b = z[base + 1];
            z[base] = {a.re + b.re, a.im + b.im};
            z[base + 1] = {a.re - b.re, a.im - b.im};
        }
        size = 2;
    }
    for (; size < m; size *= 4) {
        const int len = size * 4, quarter = size, step = s.n / len;
        for (int base = 0; base < m; base += len) {
            for (int j = 0; j < quarter; ++j) {
                Cx<T>* p = z + base + j;
                const Cx<T> w1 = twiddle(j * step), w2 = twiddle(2 * j * step);
                // First stage (size 2q): pairs (0, 1) and (2, 3) with W^2j.
                Cx<T> b = Mul(p[quarter], w2), d = Mul(p[3 * quarter], w2);
                Cx<T> a1 = {p[0].re + b.re, p[0].im + b.im}, b1 = {p[0].re - b.re, p[0].im - b.im};
                Cx<T> c1 = {p[2 * quarter].re + d.re, p[2 * quarter].im + d.im};
                Cx<T> d1 = {p[2 * quarter].re - d.re, p[2 * quarter].im - d.im};
                // Second stage (size 4q): W^j, and W^(j+q) = W^j times -i
                // (+i for the inverse).
                Cx<T> c2 = Mul(c1, w1), t = Mul(d1, w1);
                Cx<T> d2 = inverse ? Cx<T>{-t.im, t.re} : Cx<T>{t.im, -t.re};
                p[0] = {a1.re + c2.re, a1.im + c2.im};
                p[2 * quarter] = {a1.re - c2.re, a1.im - c2.im};
                p[quarter] = {b1.re + d2.re, b1.im + d2.im};
                p[3 * quarter] = {b1.re - d2.re, b1.im - d2.im};
            }
        }
    }
}

enum class Layout { Ccs, Pack, Perm };

template <class T> void Store(T* d, int n, int k, Cx<T> v, Layout f) {
    const int m = n / 2;
    switch (f) {
    case Layout::Ccs:
        d[2 * k] = v.re;
        d[2 * k + 1] = v.im;
        return;
    case Layout::Pack:
        if (k == 0)
            d[0] = v.re;
        else if (n > 1 && k == m)
            d[n - 1] = v.re;
        else {
            d[2 * k - 1] = v.re;
            d[2 * k] = v.im;
        }
        return;
    case Layout::Perm:
        if (k == 0)
            d[0] = v.re;
        else if (n > 1 && k == m)
            d[1] = v.re;
        else {
            d[2 * k] = v.re;
            d[2 * k + 1] = v.im;
        }
        return;
    }
}
template <class T> Cx<T> Load(const T* d, int n, int k, Layout f) {
    const int m = n / 2;
    switch (f) {
    case Layout::Ccs: return {d[2 * k], (k == 0 || k == m) ? T(0) : d[2 * k + 1]};
    case Layout::Pack:
        if (k == 0) return {d[0], 0};
        if (n > 1 && k == m) return {d[n - 1], 0};
        return {d[2 * k - 1], d[2 * k]};
    case Layout::Perm:
    default:
        if (k == 0) return {d[0], 0};
        if (n > 1 && k == m) return {d[1], 0};
        return {d[2 * k], d[2 * k + 1]};
    }
}

// Work memory: the caller's buffer, or an owned one when it passed none.
template <class T> struct Work {
    void* owned = nullptr;
    Cx<T>* z = nullptr;
    Work(Ipp8u* buffer, int order) {
        if (!buffer) buffer = static_cast<Ipp8u*>(owned = std::malloc(BufferBytes<T>(order)));
        if (buffer) z = AlignPtr<Cx<T>>(buffer);
    }
    ~Work() { std::free(owned); }
};

template <class T, class S> const Plan<T>* Check(const S* p) {
    auto* s = reinterpret_cast<const Plan<T>*>(p);
    return s->magic == kMagic<T> ? s : nullptr;
}

template <class T, class S> IppStatus Forward(const T* src, T* dst, const S* pSpec, Ipp8u* buffer, Layout f) {
    IPPS_REQUIRE(src, dst, pSpec);
    const Plan<T>* s = Check<T>(pSpec);
    if (!s) return ippStsContextMatchErr;
    const int n = s->n, m = s->m;
    const T scale = s->fwdScale;
    if (n == 1) {
        Store<T>(dst, 1, 0, {src[0] * scale, 0}, f);
        if (f == Layout::Ccs) dst[1] = 0;
        return ippStsNoErr;
    }
    Work<T> work(buffer, s->order);
    if (!work.z) return ippStsNoMemErr;
    Cx<T>* z = work.z;
    for (int i = 0; i < m; ++i) z[s->rev[i]] = {src[2 * i], src[2 * i + 1]};
    ComplexFft(*s, z, false);
    // Split: E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i,
    // X[k] = E + W^k O, for k and m-k together.
    Store<T>(dst, n, 0, {(z[0].re + z[0].im) * scale, 0}, f);
    Store<T>(dst, n, m, {(z[0].re - z[0].im) * scale, 0}, f);
    if (f == Layout::Ccs) {
        dst[1] = 0;
        dst[2 * m + 1] = 0;
    }
    // Writing X[k] and X[m-k] while z is still read: z is separate memory.
    for (int k = 1; k <= m / 2; ++k) {
        Cx<T> a = z[k], b = z[m - k];
        T er = (a.re + b.re) * T(0.5), ei = (a.im - b.im) * T(0.5);
        T or_ = (a.im + b.im) * T(0.5), oi = (b.re - a.re) * T(0.5);
        Cx<T> w = s->w[k];
        T tr = or_ * w.re - oi * w.im, ti = or_ * w.im + oi * w.re;
        Store<T>(dst, n, k, {(er + tr) * scale, (ei + ti) * scale}, f);
        if (k != m - k) Store<T>(dst, n, m - k, {(er - tr) * scale, (ti - ei) * scale}, f);
    }
    return ippStsNoErr;
}

template <class T, class S> IppStatus Inverse(const T* src, T* dst, const S* pSpec, Ipp8u* buffer, Layout f) {
    IPPS_REQUIRE(src, dst, pSpec);
    const Plan<T>* s = Check<T>(pSpec);
    if (!s) return ippStsContextMatchErr;
    const int n = s->n, m = s->m;
    const T scale = s->invScale;
    if (n == 1) {
        dst[0] = Load<T>(src, 1, 0, f).re * scale;
        return ippStsNoErr;
    }
    Work<T> work(buffer, s->order);
    if (!work.z) return ippStsNoMemErr;
    Cx<T>* z = work.z;
    // Z[k] = (X[k] + conj X[m-k]) + i (X[k] - conj X[m-k]) W^-k, placed in
    // bit-reversed order for the transform.
    for (int k = 0; k <= m / 2; ++k) {
        Cx<T> a = Load<T>(src, n, k, f), b = Load<T>(src, n, m - k, f);
        T er = a.re + b.re, ei = a.im - b.im; // X[k] + conj X[m-k]
        T dr = a.re - b.re, di = a.im + b.im; // X[k] - conj X[m-k]
        Cx<T> w = s->w[k < m ? k : 0];
        if (k == m) w = {T(-1), T(0)};
        // (dr + i di) * conj(w), then times i.
        T pr = dr * w.re + di * w.im, pi = di * w.re - dr * w.im;
        Cx<T> zk = {er - pi, ei + pr};
        if (k < m) z[s->rev[k]] = zk;
        if (k != m - k && k > 0) {
            // The partner: swap roles of a and b.
            T er2 = b.re + a.re, ei2 = b.im - a.im;
            T dr2 = b.re - a.re, di2 = b.im + a.im;
            Cx<T> w2 = s->w[m - k];
            T pr2 = dr2 * w2.re + di2 * w2.im, pi2 = di2 * w2.re - dr2 * w2.im;
            z[s->rev[m - k]] = {er2 - pi2, ei2 + pr2};
        }
    }
    ComplexFft(*s, z, true);
    for (int i = 0; i < m; ++i) {
        dst[2 * i] = z[i].re * scale;
        dst[2 * i + 1] = z[i].im * scale;
    }
    return ippStsNoErr;
}

} // namespace

#define FFT_FAMILY(S, T, PLAN)                                                                                         \
    IPPAPI_DEF(IppStatus, ippsFFTGetSize_R_##S)                                                                        \
    (int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize, int* pBufferSize) {             \
        return GetSize<T>(order, flag, pSpecSize, pSpecBufferSize, pBufferSize);                                       \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsFFTInit_R_##S)                                                                           \
    (PLAN * *ppFFTSpec, int order, int flag, IppHintAlgorithm hint, Ipp8u* pSpec, Ipp8u* pSpecBuffer) {                \
        return Init<T>(ppFFTSpec, order, flag, pSpec);                                                                 \
    }                                                                                                                  \
    FFT_DIR(Fwd_RToPerm, S, T, PLAN, Forward, Perm)                                                                    \
    FFT_DIR(Fwd_RToPack, S, T, PLAN, Forward, Pack)                                                                    \
    FFT_DIR(Fwd_RToCCS, S, T, PLAN, Forward, Ccs)                                                                      \
    FFT_DIR(Inv_PermToR, S, T, PLAN, Inverse, Perm)                                                                    \
    FFT_DIR(Inv_PackToR, S, T, PLAN, Inverse, Pack)                                                                    \
    FFT_DIR(Inv_CCSToR, S, T, PLAN, Inverse, Ccs)
#define FFT_DIR(Dir, S, T, PLAN, Fn, L)                                                                                \
    IPPAPI_DEF(IppStatus, ippsFFT##Dir##_##S)(const T* pSrc, T* pDst, const PLAN* pFFTSpec, Ipp8u* pBuffer) {          \
        return Fn<T>(pSrc, pDst, pFFTSpec, pBuffer, Layout::L);                                                        \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsFFT##Dir##_##S##_I)(T * pSrcDst, const PLAN* pFFTSpec, Ipp8u* pBuffer) {                 \
        return Fn<T>(pSrcDst, pSrcDst, pFFTSpec, pBuffer, Layout::L);                                                  \
    }
FFT_FAMILY(32f, Ipp32f, IppsFFTSpec_R_32f)
FFT_FAMILY(64f, Ipp64f, IppsFFTSpec_R_64f)
