#include "forms/plugin_support_form.h"

#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "forms/wp_control.h"
#include "gfx/dib.h"
#include "platform/input.h"
#include "ui/disp_metrics.h"

TPluginSupportForm::TPluginSupportForm(TComponent* Owner) : TCustomWPForm(Owner) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    TDispMetrics* m = cv && cv->Metrics ? cv->Metrics : BaseMetrics;
    int32_t limit = m ? m->ScalePx(8192) : 8192;
    SetMinMax(TRect{0, 0, limit, limit});
    SetBorderStyle(TFormBorderStyle::bsNone);
    Scaled = false;
    ScreenSnap = false;
    PixelsPerInch = 96;
}

void TPluginSupportForm::SetFocus() {
    if (ParentWindow() && !ActiveControl()) {
        OsSetFocus(ParentWindow());
        return;
    }
    TCustomWPForm::SetFocus();
}

void TPluginSupportForm::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    if (!cv || !cv->DIB) return;
    uint32_t v = uint32_t(Color());
    uint32_t px = 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    cv->DIB->FillRect(ClientRect(), px, 256);
}

void TPluginSupportForm::WndProc(TMessage& m) {
    if (m.Msg >= CN_KEYDOWN && m.Msg <= CN_KEYDOWN + 9) {
        // The focused control of ours hears the notification first.
        OsHWND focus = OsGetFocus();
        if (focus && (!HandleAllocated() || focus != Handle()) && TWinControl::FindControl(focus)) {
            if (OsLRESULT r = OsSendMessage(focus, m.Msg, m.WParam, m.LParam)) {
                m.Result = r;
                return;
            }
        }
        TCustomWPForm::WndProc(m);
        if (m.Result == 0 && (m.Msg == CN_KEYDOWN || m.Msg == CN_KEYUP)) {
            TMessage k = m;
            if (m.Msg == CN_KEYDOWN ? DoKeyDown(k) : DoKeyUp(k)) m.Result = 1;
        }
        return;
    }
    switch (m.Msg) {
    case CM_DIALOGKEY: Broadcast(m); return;
    }
    if (wheel_.Route(
            this, m, [this](TShiftState s, int16_t d, TPoint p) { DoMouseWheel(s, d, p); },
            [this](TMessage& w) { TCustomWPForm::WndProc(w); }))
        return;
    TCustomWPForm::WndProc(m);
}

bool SetEditorParentWindow(TWinControl* Panel, OsHWND Window) {
    if (!Panel || (Window && !OsIsWindow(Window))) return false;
    if (!Window) Panel->Hide();
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Window);
    if (Window) Panel->Show();
    return true;
}

void SetEditorParent(TWinControl* Panel, OsHWND Window, TWinControl* ParentControl) {
    if (!Panel) return;
    Panel->SetParent(nullptr);
    if (ParentControl) Window = ParentControl->Handle();
    Panel->SetParentWindow(Window);
}
