// The screen object: monitors and work areas (from the platform's desktop),
// the forms and the active form, and the cursor table by cursor number.
//
// Threads: UI thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/component.h"
#include "framework/control.h"
#include "platform/cursor_table.h"
#include "platform/desktop.h"
#include "platform/input.h"

class TCustomForm;

class TMonitor {
public:
    OsHMONITOR Handle = nullptr;
    int32_t MonitorNum = 0;
    TRect BoundsRect, WorkareaRect;
    bool Primary = false;
    int32_t PixelsPerInch = 96;
    int32_t Left() const { return BoundsRect.Left; }
    int32_t Top() const { return BoundsRect.Top; }
    int32_t Width() const { return BoundsRect.Width(); }
    int32_t Height() const { return BoundsRect.Height(); }
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* Owner) : TComponent(Owner) {}

    // Monitors as the desktop has them now (re-read on every call).
    int32_t MonitorCount();
    TMonitor* Monitors(int32_t Index);
    TMonitor* PrimaryMonitor();
    TMonitor* MonitorFromPoint(TPoint P);
    TMonitor* MonitorFromRect(const TRect& R);
    TMonitor* MonitorFromWindow(OsHWND Window);
    // The primary monitor's work area; the virtual desktop's rectangle.
    TRect WorkAreaRect();
    TRect DesktopRect();
    int32_t Width();
    int32_t Height();
    int32_t PixelsPerInch();

    int32_t FormCount() const { return int32_t(forms_.size()); }
    TCustomForm* Forms(int32_t Index) const { return forms_[size_t(Index)]; }
    TCustomForm* ActiveForm() const { return activeForm_; }
    void SetActiveForm(TCustomForm* Form);
    // The focused control of this module (null for foreign windows).
    TWinControl* ActiveControl() const;
    TNotifyEvent OnActiveFormChange;

    // A cursor shown everywhere (crDefault: each control's own).
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    // The platform's screen cursor table (platform/cursor_table.h): the
    // system's cursor for a number nobody installed (the arrow when it has
    // none). SetCursors hands a created cursor to the table, which destroys
    // the one it replaces; null gives the number back to the system.
    OsHCURSOR Cursors(TCursor Index);
    void SetCursors(TCursor Index, OsHCURSOR Cursor);

    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);

private:
    void Refresh();
    std::vector<std::unique_ptr<TMonitor>> monitors_;
    std::vector<TCustomForm*> forms_;
    TCustomForm* activeForm_ = nullptr;
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

// Called once (then cleared) before the first cursor is looked up through
// TScreen::Cursors: lets a higher layer install its cursors on first use
// rather than at start-up. User-interface thread only.
extern void (*ScreenCursorsFirstUse)();
