// Display metrics: one resolution in pixels per inch with the scale factors
// and line widths derived from it, the five process-wide metrics objects and
// the toolkit-wide look settings stored beside them.
//
// Threads: user-interface thread only. The objects are written during
// initialisation (InitDispMetrics, LoadDispSettings) and read without locks.
#pragma once

#include <stdint.h>

class TDispMetrics {
public:
    TDispMetrics();

    void SetPPI(int32_t ppi, int32_t truePPI);
    void SetPPI(int32_t ppi) { SetPPI(ppi, ppi); }
    void SetLineScale(float lineScale);

    // px(n): V x Scale rounded down, except that a product within 3e-8 below
    // a whole number gives that number.
    int32_t ScalePx(float v) const;
    float ScaleF(float v) const { return v * Scale; }
    int32_t TruePx(float v) const;

    int32_t PPI;
    float Scale;
    float InvScale;
    int32_t TruePPI;
    float TrueScale;
    int32_t LineUnit;
    int32_t ThinLineUnit;
    float LineUnitF;
    float ThinLineUnitF;
    float LineScale;
    float HalfLineScale;
    int32_t WholeScale;
};

// Process-wide objects; null before InitDispMetrics, freed by FreeDispMetrics.
extern TDispMetrics* BaseMetrics;
extern TDispMetrics* MainMetrics;
extern TDispMetrics* PopupMetrics;
extern TDispMetrics* ToolbarMetrics;
extern TDispMetrics* RoundedMetrics;

// Unit-wide values.
extern int32_t MonitorTruePPI; // first monitor's measured PPI, 0 when unknown
extern int32_t DragThreshold;  // 2 until the first SetPPI, then TruePx(2)
extern int32_t MainPPISetting, PopupsPPISetting, ToolbarsPPISetting, CursorsPPISetting, RoundedPPISetting, PPIFlags;

int32_t InputDeviceType();
// The touch tools' store of the input device type (SetInputDeviceType in
// touch_tools.h decides when to call it); nothing else is done here.
void StoreInputDeviceType(int32_t type);
int32_t FancyAnimations();
int32_t SmoothingFactor();
bool MenuTransparency();
// 0 off, 1 transparency without a compositor query, 2 composed.
int32_t MenuTransparencyMode();

void SetFancyAnimations(int32_t level);
void SetSmoothingFactor(int32_t value);
void SetMenuTransparency(bool on);

// Creates the objects and applies the screen and the registry settings; a
// second call does nothing.
void InitDispMetrics();
void ApplyPPIs(int32_t mainPPI, int32_t popups, int32_t toolbars, int32_t rounded, int32_t truePPI);
// Reads "Software\Corvane\Shared\General" of the current user and applies it.
void LoadDispSettings();
// Unit finalisation: frees the five objects (InitDispMetrics may run again).
void FreeDispMetrics();

// Layers above this one (touch tools, popup menus, the scaled-bitmap cache,
// cursors) hook in here; null hooks are skipped. Set them
// before InitDispMetrics.
struct TDispMetricsHooks {
    void (*ApplyInputDeviceType)(int32_t type, bool keepCursors); // touch tools
    void (*ReapplyInputDeviceType)();                             // ApplyPPIs step 7
    void (*ClearScaledBitmaps)();                                 // ApplyPPIs step 8
    void (*FancyAnimationsChanged)(int32_t level);                // popup menu Inset
    void (*SetupCursors)();
};
extern TDispMetricsHooks DispMetricsHooks;
