// Data types of the signal library's binary interface, laid out as the
// published Intel IPP types of the same names (our own declarations).
//
// Threads: plain types and constants; nothing here runs or allocates.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/api.h"

typedef uint8_t Ipp8u;
typedef int8_t Ipp8s;
typedef uint16_t Ipp16u;
typedef int16_t Ipp16s;
typedef uint32_t Ipp32u;
typedef int32_t Ipp32s;
typedef int64_t Ipp64s;
typedef uint64_t Ipp64u;
typedef float Ipp32f;
typedef double Ipp64f;

typedef struct {
    Ipp16s re, im;
} Ipp16sc;
typedef struct {
    Ipp32s re, im;
} Ipp32sc;
typedef struct {
    Ipp64s re, im;
} Ipp64sc;
typedef struct {
    Ipp32f re, im;
} Ipp32fc;
typedef struct {
    Ipp64f re, im;
} Ipp64fc;

typedef int IppStatus;

// Published status values (a subset; the companion may return any of IPP's).
enum : IppStatus {
    ippStsNoErr = 0,
    ippStsNoOperation = 1,
    ippStsDivByZero = 6,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsBadArgErr = -5,
    ippStsNoMemErr = -4,
    ippStsStepErr = -14,
    ippStsRangeErr = -7,
    ippStsContextMatchErr = -17,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
    ippStsMaskSizeErr = -33,
    ippStsInterpolationErr = -22,
    ippStsResizeFactorErr = -23,
    ippStsFIRLenErr = -26,
    ippStsNotEvenStepErr = -108,
    ippStsAnchorErr = -34,
    ippStsChannelErr = -47,
    ippStsAlphaTypeErr = -50,
};

typedef struct {
    int width, height;
} IppiSize;
typedef struct {
    int x, y, width, height;
} IppiRect;
typedef struct {
    int x, y;
} IppiPoint;

typedef enum { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 } IppRoundMode;
typedef enum { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 } IppHintAlgorithm;

typedef enum {
    ippAlphaOver = 0,
    ippAlphaIn = 1,
    ippAlphaOut = 2,
    ippAlphaATop = 3,
    ippAlphaXor = 4,
    ippAlphaPlus = 5,
    ippAlphaOverPremul = 6,
    ippAlphaInPremul = 7,
    ippAlphaOutPremul = 8,
    ippAlphaATopPremul = 9,
    ippAlphaXorPremul = 10,
    ippAlphaPlusPremul = 11,
} IppiAlphaType;

// Interpolation modes of the resize family.
enum : int {
    IPPI_INTER_NN = 1,
    IPPI_INTER_LINEAR = 2,
    IPPI_INTER_CUBIC = 4,
    IPPI_INTER_SUPER = 8,
    IPPI_INTER_LANCZOS = 16,
    IPPI_SMOOTH_EDGE = 1 << 31,
};

typedef struct {
    int major;
    int minor;
    int majorBuild;
    int build;
    char targetCpu[4];
    const char* Name;
    const char* Version;
    const char* BuildDate;
} IppLibraryVersion;

// ---- Image section (ippi entries) ----------------------------------------

// Further published status values of the image functions.
enum : IppStatus {
    ippStsAffineQuadChanged = 28,
    ippStsWrongIntersectROI = 29,
    ippStsWrongIntersectQuad = 30,
    ippStsDataTypeErr = -12,
    ippStsCoeffErr = -56,
    ippStsRectErr = -57,
    ippStsQuadErr = -58,
    ippStsNumChannelsErr = -53,
    ippStsDivisorErr = -51,
    ippStsBorderErr = -225,
    ippStsMirrorFlipErr = -21,
    ippStsNotSupportedModeErr = -9999,
    ippStsMemAllocErr = -9,
};

typedef enum { ippAxsHorizontal = 0, ippAxsVertical = 1, ippAxsBoth = 2 } IppiAxis;

typedef enum {
    ippMskSize1x3 = 13,
    ippMskSize1x5 = 15,
    ippMskSize3x1 = 31,
    ippMskSize3x3 = 33,
    ippMskSize5x1 = 51,
    ippMskSize5x5 = 55,
} IppiMaskSize;

// Border kinds (the current numbering); the in-memory flags may be or-ed
// onto a kind.
typedef enum {
    ippBorderRepl = 1,
    ippBorderWrap = 2,
    ippBorderMirror = 3,
    ippBorderMirrorR = 4,
    ippBorderDefault = 5,
    ippBorderConst = 6,
    ippBorderTransp = 7,
    ippBorderInMemTop = 0x0010,
    ippBorderInMemBottom = 0x0020,
    ippBorderInMemLeft = 0x0040,
    ippBorderInMemRight = 0x0080,
    ippBorderInMem = 0x00F0,
} IppiBorderType;

typedef enum {
    ippUndef = -1,
    ipp1u = 0,
    ipp8u = 1,
    ipp8uc = 2,
    ipp8s = 3,
    ipp8sc = 4,
    ipp16u = 5,
    ipp16uc = 6,
    ipp16s = 7,
    ipp16sc = 8,
    ipp32u = 9,
    ipp32uc = 10,
    ipp32s = 11,
    ipp32sc = 12,
    ipp32f = 13,
    ipp32fc = 14,
    ipp64u = 15,
    ipp64uc = 16,
    ipp64s = 17,
    ipp64sc = 18,
    ipp64f = 19,
    ipp64fc = 20,
} IppDataType;

// Copy hints of ippiCopyManaged.
enum : int {
    IPP_TEMPORAL_COPY = 0x0,
    IPP_NONTEMPORAL_STORE = 0x01,
    IPP_NONTEMPORAL_LOAD = 0x02,
};

// Interpolation modes beyond the basic ones, and the resize edge flags.
enum : int {
    IPPI_INTER_CUBIC2P_BSPLINE = 5,
    IPPI_INTER_CUBIC2P_CATMULLROM = 6,
    IPPI_INTER_CUBIC2P_B05C03 = 7,
    IPPI_ANTIALIASING = 1 << 29,
    IPPI_SUBPIXEL_EDGE = 1 << 30,
};

// Signal-processing additions: more published statuses, window and boolean
// types, and the opaque set-up and state objects of the stateful
// families (their layout is the library's own).
enum : IppStatus {
    ippStsSqrtNegArg = 3,
    ippStsEvenMedianMaskSize = 5,
    ippStsLnZeroArg = 7,
    ippStsLnNegArg = 8,
    ippStsFIRMRFactorErr = -29,
    ippStsFIRMRPhaseErr = -28,
    ippStsOutOfRangeErr = -11,
    ippStsRelFreqErr = -27,
    ippStsRoundModeNotSupportedErr = -213,
    ippStsDivByZeroErr = -10,
};

typedef enum { ippFalse = 0, ippTrue = 1 } IppBool;
typedef enum { ippWinBartlett = 0, ippWinBlackman = 1, ippWinHamming = 2, ippWinHann = 3, ippWinRect = 4 } IppWinType;

// Flags of the FFT initialisation.
enum : int {
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8,
};

typedef struct IppsFFTSpec_R_32f IppsFFTSpec_R_32f;
typedef struct IppsFFTSpec_R_64f IppsFFTSpec_R_64f;
typedef struct IppsFIRState_32f IppsFIRState_32f;
typedef struct IppsFIRState64f_32f IppsFIRState64f_32f;
typedef struct IppsIIRState64f_32f IppsIIRState64f_32f;

// Statuses of the filter, window and generator families.
enum : IppStatus {
    ippStsIIROrderErr = -25,
    ippStsTonePhaseErr = -44,
    ippStsToneFreqErr = -45,
    ippStsToneMagnErr = -46,
    ippStsHugeWinErr = -39,
};

// ---- Layout checks: these travel by value or by address across the interface.
static_assert(sizeof(Ipp16sc) == 4 && offsetof(Ipp16sc, im) == 2);
static_assert(sizeof(Ipp32sc) == 8 && offsetof(Ipp32sc, im) == 4);
static_assert(sizeof(Ipp64sc) == 16 && offsetof(Ipp64sc, im) == 8);
static_assert(sizeof(Ipp32fc) == 8 && offsetof(Ipp32fc, im) == 4);
static_assert(sizeof(Ipp64fc) == 16 && offsetof(Ipp64fc, im) == 8);
static_assert(sizeof(IppiSize) == 8 && offsetof(IppiSize, height) == 4);
static_assert(sizeof(IppiPoint) == 8 && offsetof(IppiPoint, y) == 4);
static_assert(sizeof(IppiRect) == 16 && offsetof(IppiRect, y) == 4 && offsetof(IppiRect, width) == 8 &&
              offsetof(IppiRect, height) == 12);
static_assert(offsetof(IppLibraryVersion, minor) == 4 && offsetof(IppLibraryVersion, majorBuild) == 8 &&
              offsetof(IppLibraryVersion, build) == 12 && offsetof(IppLibraryVersion, targetCpu) == 16);
static_assert(offsetof(IppLibraryVersion, Name) == (sizeof(void*) == 4 ? 20 : 24));
static_assert(offsetof(IppLibraryVersion, Version) == offsetof(IppLibraryVersion, Name) + sizeof(void*));
static_assert(offsetof(IppLibraryVersion, BuildDate) == offsetof(IppLibraryVersion, Name) + 2 * sizeof(void*));
static_assert(sizeof(IppLibraryVersion) == (sizeof(void*) == 4 ? 32 : 48));
static_assert(sizeof(IppStatus) == 4);
static_assert(sizeof(IppRoundMode) == 4 && sizeof(IppHintAlgorithm) == 4 && sizeof(IppiAlphaType) == 4);
static_assert(sizeof(IppiAxis) == 4 && sizeof(IppBool) == 4 && sizeof(IppWinType) == 4);
