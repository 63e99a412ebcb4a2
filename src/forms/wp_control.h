// TWPControl: the windowed panel that paints a tiled wallpaper (or a plain
// colour) behind its children and can carry a non-client border of its own;
// TWPControlForm: the panel used as a form's client (the editor's panel),
// a paint root that passes keys nobody consumed to its parent window and
// routes the wheel to the control under the pointer.
//
// Threads: UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "controls/quick_win_control.h"
#include "forms/wp_options.h"
#include "gfx/dibmp.h"

class TWPControl : public TExtraQuickCustomControl {
public:
    explicit TWPControl(TComponent* Owner);
    ~TWPControl() override;

    TWPControlOptions Options = 0;

    // Owned, empty at creation; SetWallPaper copies. Call WallPaperChanged
    // after changing the bitmap in place.
    TDIBmp& WallPaper() { return *wallPaper_; }
    void SetWallPaper(const TDIB& Value);
    void WallPaperChanged() { Invalidate(); }
    // Edge bands of the wallpaper (wallpaper pixels) that keep their size.
    const TRect& Border() const { return border_; }
    void SetBorder(const TRect& Value);
    // Non-client insets of the panel's window; the wallpaper continues under them.
    const TRect& WindowBorder() const { return windowBorder_; }
    void SetWindowBorder(const TRect& Value);
    TPoint WallPaperOrigin() const { return origin_; }

    std::function<void(TObject*)> OnMove;
    // Replaces the panel's own painting.
    std::function<void(TObject*)> OnPaint;

    void WndProc(TMessage& Message) override;
    // With wpSnapChildren a size change carries the child forms touching the edges along.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // Child forms touching the right or bottom edge keep touching it; with
    // wpSnapHResize / wpSnapVResize they stretch (also from the left or top edge).
    void SnapChildren(int32_t W0, int32_t H0, int32_t W1, int32_t H1);
    void ChangeScale(int32_t M, int32_t D) override;

private:
    void PaintNonClient(OsHRGN Update);

    std::unique_ptr<TDIBmp> wallPaper_;
    TRect border_{}, windowBorder_{};
    TPoint origin_{};
};

// The wheel routing of the panel form and of the plug-in support form. The
// wheel notification (CM_MOUSEWHEEL) goes, as a message, to the control
// under the pointer, else the sender's own wheel event (OwnWheel) runs; the
// wheel message goes there as a direct call, else to the sender's platform
// handling (Platform). Both end handled; with the mouse captured they go
// nowhere. True when Message was one of the two. UI thread.
class TPanelWheelRouting {
public:
    bool Route(TControl* Sender, TMessage& Message, const std::function<void(TShiftState, int16_t, TPoint)>& OwnWheel,
               const std::function<void(TMessage&)>& Platform);

private:
    bool routing_ = false; // a notification being routed comes back unhandled: not again
};

class TWPControlForm : public TWPControl {
public:
    explicit TWPControlForm(TComponent* Owner);

    void WndProc(TMessage& Message) override;

private:
    TPanelWheelRouting wheel_;
    // The key whose event ran on its notification, not yet seen as a key message.
    TMessage pendingKey_{};
};

// The platform's wheel message (keys | delta << 16, screen point) for a
// wheel notification (shift state | delta << 16, screen point).
TMessage WheelMessageFromNotification(const TMessage& Notification);
