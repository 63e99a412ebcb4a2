// The popup menu's own message loop: keys and mouse input go to the menu,
// everything else is dispatched as usual, and the loop's thread hooks close
// the menu when another application becomes active or a window frame is
// pressed.
#include <algorithm>
#include <cstdlib>

#include "framework/application.h"
#include "framework/control.h"
#include "framework/messages.h"
#include "menus/menu_window.h"
#include "menus/quick_menu_item.h"
#include "menus/quick_popup_menu.h"
#include "platform/input.h"
#include "ui/quick_timer.h"

namespace {

constexpr uint32_t kWmNcMButtonDown = 0x00A7;
constexpr uint32_t kWmHelp = 0x004D;
constexpr uint32_t kVkF3 = 0x72;
constexpr uint32_t kVkNumpad0 = 0x60, kVkNumpad9 = 0x69;
constexpr uint32_t kMkShift = 0x4, kMkControl = 0x8;

// The input marker of the message being handled: touch, pen, or pen with its button.
uint32_t InputMarker() {
    const uint32_t extra = uint32_t(OsGetMessageExtraInfo());
    if (extra >= 0xFF515780u && extra <= 0xFF5157FFu) return 0x4000;
    if (extra >= 0xFF515700u && extra <= 0xFF51577Fu) return (extra & 1) ? 0x18000 : 0x8000;
    return 0;
}

TShiftState ShiftOf(const OsMsg& m) {
    TShiftState s = 0;
    if (m.wParam & kMkShift) s |= ssShift;
    if (m.wParam & kMkControl) s |= ssCtrl;
    uint32_t marker = InputMarker();
    if (marker == 0x4000) s |= ssTouch;
    if (marker & 0x8000) s |= ssPen;
    return s;
}

bool Selectable(TQuickPopupMenuWindow* W, int32_t i) { return i >= 0 && i < W->ItemCount() && W->Record(i).Selectable; }

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

} // namespace

void TQuickPopupMenu::InstallHooks() {
    if (!wndHook_) wndHook_ = OsSetWindowsHookEx(OS_WH_CALLWNDPROC, &WndHookProc, OsGetCurrentThreadId());
    if (!mouseHook_) mouseHook_ = OsSetWindowsHookEx(OS_WH_MOUSE, &MouseHookProc, OsGetCurrentThreadId());
}

void TQuickPopupMenu::RemoveHooks() {
    if (wndHook_) OsUnhookWindowsHookEx(wndHook_);
    if (mouseHook_) OsUnhookWindowsHookEx(mouseHook_);
    wndHook_ = mouseHook_ = nullptr;
}

OsLRESULT VELTO_CALL TQuickPopupMenu::WndHookProc(int32_t Code, OsWPARAM WParam, OsLPARAM LParam) {
    auto* cwp = reinterpret_cast<const OsCwpStruct*>(LParam);
    // Another application became active: the menu goes.
    if (Code == OS_HC_ACTION && cwp && cwp->message == OS_WM_ACTIVATEAPP) CloseOpenMenu();
    return OsCallNextHookEx(nullptr, Code, WParam, LParam);
}

OsLRESULT VELTO_CALL TQuickPopupMenu::MouseHookProc(int32_t Code, OsWPARAM WParam, OsLPARAM LParam) {
    if (Code == OS_HC_ACTION &&
        (WParam == OS_WM_NCLBUTTONDOWN || WParam == OS_WM_NCRBUTTONDOWN || WParam == kWmNcMButtonDown))
        CloseOpenMenu();
    return OsCallNextHookEx(nullptr, Code, WParam, LParam);
}

void TQuickPopupMenu::RunLoop() {
    loopRunning_ = true;
    InstallHooks();
    try {
        while (loopRunning_ && !windows_.empty()) {
            OsMsg msg;
            if (!OsPeekMessage(&msg, nullptr, 0, 0, OS_PM_REMOVE)) {
                bool done = Application ? Application->Idle() : true;
                if (!loopRunning_ || windows_.empty()) break;
                if (done) OsWaitMessage();
                continue;
            }
            switch (msg.message) {
            case OS_WM_QUIT:
                CloseWindow(nullptr);
                // Taken here, the request would be lost: the loops outside still need it.
                OsPostQuitMessage(int32_t(msg.wParam));
                break;
            case OS_WM_CLOSE:
            case OS_WM_NCLBUTTONDOWN:
            case OS_WM_NCRBUTTONDOWN:
            case kWmNcMButtonDown:
                CloseWindow(nullptr);
                OsTranslateMessage(&msg);
                OsDispatchMessage(&msg);
                break;
            case kWmHelp: break; // no help contexts in this library
            case OS_WM_KEYDOWN: KeyDown(uint32_t(msg.wParam), false); break;
            case OS_WM_SYSKEYDOWN: KeyDown(uint32_t(msg.wParam), true); break;
            case OS_WM_KEYUP:
            case OS_WM_SYSKEYUP:
            case OS_WM_CHAR:
            case OS_WM_SYSCHAR: break;
            default:
                if (msg.message >= OS_WM_MOUSEMOVE && msg.message <= OS_WM_MOUSEHWHEEL) {
                    MouseMessage(msg);
                } else {
                    OsTranslateMessage(&msg);
                    OsDispatchMessage(&msg);
                }
            }
        }
    } catch (...) {
        // A handler threw: the menu closes cleanly on the way out.
        CloseWindow(nullptr);
        EndMenu();
        throw;
    }
    CloseWindow(nullptr);
    EndMenu();
}

// --- Keys ------------------------------------------------------------------------------

void TQuickPopupMenu::MoveHighlight(TQuickPopupMenuWindow* W, int32_t Steps) {
    const int32_t n = W->ItemCount();
    bool any = false;
    for (int32_t i = 0; i < n && !any; ++i) any = Selectable(W, i);
    if (!any || Steps == 0) return;
    const int32_t dir = Steps > 0 ? 1 : -1;
    int32_t cur = W->HighlightIndex();
    for (int32_t s = 0; s < std::abs(Steps); ++s) {
        int32_t i = cur < 0 ? (dir > 0 ? -1 : n) : cur;
        do i = (i + dir + n) % n;
        while (!Selectable(W, i));
        cur = i;
    }
    W->SetHighlight(cur, true, false);
}

void TQuickPopupMenu::MoveColumn(TQuickPopupMenuWindow* W, int32_t Direction) {
    const int32_t columns = W->ColumnCount();
    if (columns <= 0) return;
    const int32_t h = W->HighlightIndex();
    const int32_t col = h >= 0 ? W->Record(h).Column : 0;
    const int32_t target = ((col + Direction) % columns + columns) % columns;
    const int32_t mid = h >= 0 ? (W->Record(h).Top + W->Record(h).Bottom) / 2 : 0;
    int32_t below = -1, above = -1;
    for (int32_t i = 0; i < W->ItemCount(); ++i) {
        if (!Selectable(W, i) || W->Record(i).Column != target) continue;
        if (W->Record(i).Bottom > mid) {
            if (below < 0) below = i;
        } else {
            above = i;
        }
    }
    int32_t pick = below >= 0 ? below : above;
    if (pick >= 0) W->SetHighlight(pick, true, false);
}

void TQuickPopupMenu::AcceleratorSearch(TQuickPopupMenuWindow* W, char16_t Key) {
    const int32_t n = W->ItemCount();
    const int32_t start = W->HighlightIndex();
    auto scan = [&](auto matches) {
        std::vector<int32_t> found;
        for (int32_t k = 1; k <= n; ++k) {
            int32_t i = ((start < 0 ? -1 : start) + k + n) % n;
            TMenuItem* item = W->Item(i);
            if (item && item->Enabled() && item->Visible() && !SeparatorKind(item) && matches(item)) found.push_back(i);
        }
        return found;
    };
    std::vector<int32_t> hits = scan([&](TMenuItem* item) { return Upper(ItemAccelerator(item)) == Upper(Key); });
    if (hits.empty())
        hits = scan([&](TMenuItem* item) {
            return ItemAccelerator(item) == u'\0' && !item->Caption().empty() &&
                   Upper(item->Caption()[0]) == Upper(Key);
        });
    if (hits.empty()) return;
    W->SetHighlight(hits[0], true, false);
    if (hits.size() == 1) Choose(W, hits[0], true, 0);
}

void TQuickPopupMenu::KeyDown(uint32_t Key, bool System) {
    TQuickPopupMenuWindow* W = TopWindow();
    if (!W) return;
    if (System) {
        if (Key == OS_VK_MENU) CloseWindow(nullptr);
        return;
    }
    const int32_t h = W->HighlightIndex();
    TMenuItem* H = W->Item(h);
    switch (Key) {
    case OS_VK_RETURN:
        if (H && !(W->Record(h).Flags & qmfNoClick)) Choose(W, h, true, 0);
        return;
    case OS_VK_UP: MoveHighlight(W, -1); return;
    case OS_VK_DOWN: MoveHighlight(W, 1); return;
    case OS_VK_PRIOR: MoveHighlight(W, -8); return;
    case OS_VK_NEXT: MoveHighlight(W, 8); return;
    case OS_VK_HOME:
    case OS_VK_END: {
        int32_t pick = -1;
        for (int32_t i = 0; i < W->ItemCount(); ++i)
            if (Selectable(W, i) && (pick < 0 || Key == OS_VK_END)) pick = i;
        if (pick >= 0) W->SetHighlight(pick, true, false);
        return;
    }
    case OS_VK_LEFT:
        if (W->Level() > 0 && W->ColumnCount() == 1)
            CloseWindow(W);
        else if (H || W->Level() == 0)
            MoveColumn(W, -1);
        else
            CloseWindow(W);
        return;
    case OS_VK_RIGHT:
        if (H && H->Count() > 0 && W->Record(h).Selectable)
            OpenSubMenu(W, h);
        else
            MoveColumn(W, 1);
        return;
    case OS_VK_ESCAPE:
    case kVkF3: CloseWindow(W); return;
    }
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        AcceleratorSearch(W, char16_t(Key));
    else if (Key >= kVkNumpad0 && Key <= kVkNumpad9)
        AcceleratorSearch(W, char16_t('0' + (Key - kVkNumpad0)));
}

// --- Mouse -----------------------------------------------------------------------------

TQuickPopupMenuWindow* TQuickPopupMenu::WindowAt(TPoint p) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        TQuickPopupMenuWindow* w = *it;
        if (!w->Visible()) continue;
        if (p.X >= w->Left() && p.X < w->Left() + w->Width() && p.Y >= w->Top() && p.Y < w->Top() + w->Height())
            return w;
    }
    return nullptr;
}

void TQuickPopupMenu::PassClickOn(const OsMsg& Msg) {
    if (options_ & poEatClicks) return;
    const TPoint p{Msg.pt.x, Msg.pt.y};
    TControl* under = FindDragTarget(p, false);
    if (under && under == PopupComponent && !(options_ & poClickAnyOutside)) return;
    OsHWND target = Msg.hwnd && OsIsWindow(Msg.hwnd) && !IsQuickMenuWindow(Msg.hwnd) ? Msg.hwnd : nullptr;
    if (OsHWND at = OsWindowFromPoint(Msg.pt); at) target = at;
    if (!target) return;
    OsPoint c = Msg.pt;
    OsScreenToClient(target, &c);
    const OsLPARAM lp = OsLPARAM((uint32_t(uint16_t(c.y)) << 16) | uint16_t(c.x));
    const OsWPARAM wp = OsWPARAM((Msg.wParam & 0xFFFF) | InputMarker());
    OsPostMessage(target, OS_WM_MOUSEMOVE, wp, lp);
    OsPostMessage(target, Msg.message, wp, lp);
}

void TQuickPopupMenu::WheelMessage(const OsMsg& Msg) {
    if (!(options_ & poScrollOnMouseWheel) || windows_.empty()) return;
    TQuickPopupMenuWindow* W = TopWindow();
    const int32_t delta = int16_t(uint32_t(Msg.wParam) >> 16);
    if (W->ScrollBarShown()) {
        W->WheelScroll(delta);
        return;
    }
    KeyDown(delta > 0 ? OS_VK_UP : OS_VK_DOWN, false);
    W = TopWindow();
    if (!W || W->HighlightIndex() < 0) return;
    // The pointer follows the highlight, so a later move does not take it back.
    TRect r = W->ItemScreenRect(W->HighlightIndex());
    int32_t x = Msg.pt.x;
    if (!(x >= r.Left + 4 && x < r.Right - 4)) x = r.Left + r.Width() * 3 / 4;
    int32_t y = (r.Top + r.Bottom) / 2;
    lastMouse_ = TPoint{x, y};
    OsSetCursorPos(x, y);
}

void TQuickPopupMenu::MouseMessage(const OsMsg& Msg) {
    for (TQuickPopupMenuWindow* w : windows_)
        if (Msg.hwnd && w->HandleAllocated() && OsIsChild(w->Handle(), Msg.hwnd)) {
            OsDispatchMessage(&Msg); // the window's own controls (its scroll bar)
            return;
        }
    const uint32_t m = Msg.message;
    const TPoint p{Msg.pt.x, Msg.pt.y};
    const bool up = m == OS_WM_LBUTTONUP || m == OS_WM_RBUTTONUP;
    if (up) {
        if (OsGetCapture()) OsReleaseCapture();
        if (ignoreUp_) {
            // The release of the click that opened the menu.
            ignoreUp_ = false;
            pressed_ = 0;
            return;
        }
    }
    TQuickPopupMenuWindow* W = WindowAt(p);
    switch (m) {
    case OS_WM_MOUSEMOVE: {
        if (ignoreUp_ && (std::abs(p.X - openPos_.X) > 16 || std::abs(p.Y - openPos_.Y) > 16)) ignoreUp_ = false;
        const bool moved = p.X != lastMouse_.X || p.Y != lastMouse_.Y;
        if (W && moved) {
            if (!dragPending_) {
                SetHoveredWindow(W);
                const int32_t i = W->ItemAt(p.X - W->Left(), p.Y - W->Top());
                W->RefreshSelectable(i);
                if (i != W->HighlightIndex()) {
                    W->SetHighlight(i, false, true);
                    TMenuItem* I = W->Item(i);
                    bool open = I && I->Count() > 0 && I->Enabled();
                    if (!open) open = W->OpenItem && I != W->OpenItem;
                    UpdateHoverTimer(I, open);
                }
            } else if (std::abs(p.X - pendingDrag_.X) > 8 || std::abs(p.Y - pendingDrag_.Y) > 8) {
                dragPending_ = false; // dragging items out of the menu is not offered
            }
        }
        lastMouse_ = p;
        return;
    }
    case OS_WM_LBUTTONDOWN:
    case OS_WM_RBUTTONDOWN:
        if (W) {
            pressed_ = m == OS_WM_LBUTTONDOWN ? 1 : 2;
            pressedInside_ = true;
            if (m == OS_WM_LBUTTONDOWN) {
                int32_t i = W->ItemAt(p.X - W->Left(), p.Y - W->Top());
                if (i >= 0 && (W->Record(i).Flags & qmfDraggable)) {
                    dragPending_ = true;
                    pendingDrag_ = p;
                }
            }
        } else {
            CloseWindow(nullptr);
            PassClickOn(Msg);
        }
        return;
    case OS_WM_MBUTTONDOWN:
    case OS_WM_XBUTTONDOWN:
        if (!W) {
            CloseWindow(nullptr);
            PassClickOn(Msg);
        }
        return;
    case OS_WM_LBUTTONUP:
    case OS_WM_RBUTTONUP:
    case OS_WM_LBUTTONDBLCLK:
    case OS_WM_RBUTTONDBLCLK: {
        const bool dbl = m == OS_WM_LBUTTONDBLCLK || m == OS_WM_RBUTTONDBLCLK;
        const bool right = m == OS_WM_RBUTTONUP || m == OS_WM_RBUTTONDBLCLK;
        if (W) {
            dragPending_ = false;
            const int32_t i = W->ItemAt(p.X - W->Left(), p.Y - W->Top());
            if (i >= 0 && !(W->Record(i).Flags & qmfNoClick))
                Choose(W, i, false, ShiftOf(Msg) | (dbl ? ssDouble : 0) | (right ? ssRight : ssLeft));
        } else if (pressedInside_ || dbl) {
            if (hoverTimer_) hoverTimer_->SetEnabled(false);
            CloseWindow(nullptr);
        }
        if (up) {
            pressed_ = 0;
            pressedInside_ = false;
        }
        return;
    }
    case OS_WM_MOUSEWHEEL: WheelMessage(Msg); return;
    default: return;
    }
}
