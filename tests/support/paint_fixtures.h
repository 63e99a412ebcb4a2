// Painting fixtures over the framework: controls and forms that fill
// themselves with one colour through their canvas and count their paints
// and the area their device context let them paint.
//
// Threads: the test's thread (the UI thread of the headless desktop).
#pragma once

#include <cstdint>

#include "framework/control.h"
#include "framework/form.h"
#include "framework/win_control.h"
#include "platform/gdi.h"
#include "platform/region.h"

namespace velto::test {

// Pixels the context may draw on.
inline uint64_t ClipArea(OsHDC dc) {
    OsHRGN r = OsCreateRectRgn(0, 0, 0, 0);
    OsGetClipRgnDevice(dc, r);
    uint64_t a = OsGetRgnArea(r);
    OsDeleteRgn(r);
    return a;
}

// An opaque control of Base (TGraphicControl, TCustomControl or TForm) that
// fills its client area with one colour.
template <typename Base> class CanvasFiller : public Base {
public:
    CanvasFiller(TComponent* Owner, TColor c) : Base(Owner), fill(c) { this->ControlStyle |= csOpaque; }
    void Paint() override {
        ++paints;
        area += ClipArea(this->Canvas()->Handle());
        this->Canvas()->FillRect(this->ClientRect(), fill);
    }
    TColor fill;
    int paints = 0;
    uint64_t area = 0;
};

// A borderless opaque form filled with one colour (blue unless told).
class FilledForm : public CanvasFiller<TForm> {
public:
    explicit FilledForm(TComponent* Owner, TColor c = clBlue) : CanvasFiller<TForm>(Owner, c) {
        SetBorderStyle(TFormBorderStyle::bsNone);
    }
};

} // namespace velto::test
