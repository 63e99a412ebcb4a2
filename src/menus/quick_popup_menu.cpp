/*
 * Runs a popup menu from opening to closing. PopupAt opens the root window and stays in RunLoop;
 * OpenSubMenu adds further windows through OpenWindow. They are kept in windows_, root first and
 * top last, and CloseWindow takes them off from the top, calling EndMenu once it has emptied the
 * stack. The hover timer opens and closes sub-menus, and Choose posts an item's command before it
 * closes the menu. The functions at the end act on the one open menu in g_open. InitQuickMenus has
 * to run before the first popup, because OpenWindow copies the shared look without a null check.
 */
#include "menus/quick_popup_menu.h"

#include <algorithm>

#include "controls/look_settings.h"
#include "controls/menu_hooks.h"
#include "framework/application.h"
#include "framework/colors.h"
#include "framework/control.h"
#include "menus/menu_command.h"
#include "menus/menu_window.h"
#include "menus/quick_menu_item.h"
#include "menus/quick_menu_prop.h"
#include "platform/input.h"
#include "platform/message.h"
#include "ui/disp_metrics.h"
#include "ui/quick_timer.h"

namespace {

// Set by PopupAt before the root window exists, which is why OpenQuickMenu also asks for the
// window count.
TQuickPopupMenu* g_open = nullptr;
TQuickMenuProp* g_prop = nullptr;
bool g_propPending = false; // made but not yet computed (QuickMenuProp)

// High visibility: every enabled visible item without a hint gets its caption as hint.
void AddCaptionHints(TMenuItem* List) {
    for (int32_t i = 0; i < List->Count(); ++i) {
        TMenuItem* item = List->Items(i);
        const std::u16string& c = item->Caption();
        // Leaves out separators, other captions that start with "-", one-character captions and
        // items with a hint of their own. The children of a skipped item are still visited.
        if (item->Enabled() && item->Visible() && item->Hint.empty() && c.size() > 1 && c[0] != u'-')
            item->Hint = StripHotkey(c);
        AddCaptionHints(item);
    }
}

// Looks at direct children only; OpenWindow uses it to avoid showing an empty window.
bool HasVisibleChild(const TMenuItem* List) {
    for (int32_t i = 0; i < List->Count(); ++i)
        if (List->Items(i)->Visible()) return true;
    return false;
}

} // namespace

// The shared look is computed when first asked for: it measures fonts, and
// a process that opens no menu (offline processing) need not start the font
// system's face search for it.
TQuickMenuProp* QuickMenuProp() {
    if (g_prop && g_propPending) {
        // The flag is cleared before Reset, so a nested call would get the pointer back instead of
        // starting a second Reset.
        g_propPending = false;
        g_prop->Reset();
    }
    return g_prop;
}

TQuickPopupMenu::TQuickPopupMenu(TComponent* Owner) : TPopupMenu(Owner) {}

TQuickPopupMenu::~TQuickPopupMenu() {
    CloseWindow(nullptr);
    // CloseWindow returns early when the stack is already empty and then does not reach EndMenu,
    // so it is called here as well.
    EndMenu();
    if (g_open == this) g_open = nullptr;
}

void TQuickPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    // Compared before the base class handles the removal, since that may clear PopupComponent.
    const bool component = AComponent == PopupComponent;
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // The control the menu belongs to went: so does the menu.
    if (component && !windows_.empty()) CloseWindow(nullptr);
    for (auto it = windows_.begin(); it != windows_.end(); ++it)
        if (*it == AComponent) {
            // A window freed by someone else (its owner went) leaves the stack.
            if (hovered_ == *it) hovered_ = nullptr;
            // Only the pointer is dropped. The window is already being destroyed, and deleting it
            // here would free it twice.
            windows_.erase(it);
            break;
        }
}

void TQuickPopupMenu::SetOptions(TQuickPopupOptions Value) {
    if (options_ == Value) return;
    options_ = Value;
    RecomputeStackOpacity();
}

void TQuickPopupMenu::Popup(int32_t X, int32_t Y) { PopupAt(X, Y, nullptr, PopupComponent); }

void TQuickPopupMenu::PopupAt(int32_t X, int32_t Y, TMenuItem* Item, TComponent* Component) {
    if (g_open && g_open != this) g_open->CloseWindow(nullptr);
    // A second call while this menu has windows open is ignored, so its loop is not entered twice.
    if (!windows_.empty()) return;
    if (Item && !Item->Enabled()) return;
    PopupComponent = Component;
    // Asks the component to report its destruction; Notification then closes the menu.
    if (Component) Component->FreeNotification(this);
    // Whatever happens below, the menu ends closed and unmarked.
    struct Finish {
        TQuickPopupMenu* m;
        // Runs on each return below, also when no root window could be opened. EndMenu is called
        // separately because a flash in Choose or a freed window can leave the stack empty, and
        // CloseWindow then does nothing. The timer goes after EndMenu, which still stops it.
        ~Finish() {
            m->CloseWindow(nullptr);
            m->EndMenu();
            m->hoverTimer_.reset();
            m->hoverTarget_ = nullptr;
            m->rootList_ = nullptr;
            if (g_open == m) g_open = nullptr;
            OsSetCursor(OsLoadCursor(OS_IDC_ARROW));
        }
    } finish{this};
    hoverTimer_ = std::make_unique<TQuickTimer>(nullptr);
    hoverTimer_->OnTimer = [this](TObject*) { HoverExpired(); };
    PopupPoint = TPoint{X, Y};
    TMenuItem* list = Item;
    if (Item) {
        SelectItem(Item);
    } else {
        // The handler runs before the items are read and checked for visible ones, so it can still
        // fill or change the menu.
        if (OnPopup) OnPopup(this);
        list = Items();
    }
    rootList_ = list;
    if (HighVisibility()) AddCaptionHints(list);
    activeWindow_ = OsGetActiveWindow();
    OsSetCursor(OsLoadCursor(OS_IDC_ARROW));
    lastMouse_ = TPoint{-1, -1};
    ignoreUp_ = false;
    g_open = this;
    // Alignment codes for LayoutAt: 0 left, 1 right, 2 centred. Sub-menus use only 0 and 1.
    const int32_t align = Alignment == TPopupAlignment::paRight ? 1 : Alignment == TPopupAlignment::paCenter ? 2 : 0;
    TQuickPopupMenuWindow* root = OpenWindow(list, X, Y, 0, align, nullptr, -1);
    if (!root) return;
    // When the capture is held by a window that is not one of the framework's controls, the root
    // window takes it over.
    if (OsGetCapture() && !GetCaptureControl()) OsSetCapture(root->Handle());
    pressed_ = 0;
    pressedInside_ = false;
    dragPending_ = false;
    RunLoop();
}

// Opens one level of the menu and returns its window, or null when List has no visible item. The
// window is on the stack before OnOpenWindow runs, so a handler can find it there and may also
// close it.
TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* List, int32_t X, int32_t Y, int32_t Level,
                                                   int32_t Alignment, TQuickPopupMenuWindow* Below,
                                                   int32_t ParentIndex) {
    if (!List || !HasVisibleChild(List)) return nullptr;
    auto* w = new TQuickPopupMenuWindow(this, List, Level);
    windows_.push_back(w);
    w->Look().Assign(Below ? Below->Look() : *QuickMenuProp());
    // The handler gets a look that is already filled in. Colour, size and position are taken from
    // it only afterwards, so the handler's changes take effect.
    if (OnOpenWindow) OnOpenWindow(this, w);
    TQuickMenuProp& P = w->Look();
    w->SetColor(TColor(P.BackColor));
    int32_t a = Level == 0 ? Alignment : 0;
    TRect parentItem{};
    if (Below && ParentIndex >= 0) {
        parentItem = Below->ItemScreenRect(ParentIndex);
        // With alignment 1 the window's right edge goes to the left edge of the parent item.
        if (P.OpenLeft) {
            X = parentItem.Left;
            a = 1;
        }
    }
    w->LayoutAt(X, Y, a);
    if (Below && ParentIndex >= 0 && a < 2) {
        const int32_t b = P.Border;
        // The border is left out, so frames that merely touch the parent item do not count as
        // overlap. If the parent item spans 100 to 200 and LayoutAt put the window at 150, they
        // meet, and the window is laid out again with its right edge at 100.
        TRect inner{w->Left() + b, w->Top() + b, w->Left() + w->Width() - b, w->Top() + w->Height() - b}, meet;
        if (IntersectRect(meet, inner, parentItem)) {
            // No room on this side: the other side of the parent item.
            P.OpenLeft = !P.OpenLeft;
            // The flipped side stays in this window's look, which its own sub-menus copy, so
            // deeper levels go on in the new direction.
            if (a == 0)
                w->LayoutAt(parentItem.Left, Y, 1);
            else
                w->LayoutAt(parentItem.Right, Y, 0);
        }
    }
    w->HandleNeeded();
    w->StartAnim();
    RecomputeStackOpacity();
    w->Show();
    OsPoint cur{};
    OsGetCursorPos(&cur);
    openPos_ = TPoint{cur.x, cur.y};
    const bool rightDown = OsGetKeyState(OS_VK_RBUTTON) & 0x8000, leftDown = OsGetKeyState(OS_VK_LBUTTON) & 0x8000;
    const int32_t b = P.Border;
    const bool inside = cur.x >= w->Left() + b && cur.x < w->Left() + w->Width() - b && cur.y >= w->Top() + b &&
                        cur.y < w->Top() + w->Height() - b;
    // A button held while the window opens will still send its up message, which belongs to the
    // opening click and must not choose an item. The right button counts anywhere, the left one
    // only inside the window. A flag set for an earlier window is kept.
    ignoreUp_ = ignoreUp_ || rightDown || (leftDown && inside);
    if (Below) Below->OpenItem = List;
    // A default item with children opens its sub-menu at once.
    int32_t h = w->HighlightIndex();
    // OpenSubMenu comes back to OpenWindow, so a chain of highlighted parents opens level by
    // level. The window returned is still the one opened here, not the last of the chain.
    if (h >= 0 && w->Item(h)->Count() > 0 && w->Record(h).Selectable) OpenSubMenu(w, h);
    return w;
}

void TQuickPopupMenu::SetHoveredWindow(TQuickPopupMenuWindow* W) {
    if (hovered_ == W) return;
    // A pending hover action is dropped when its item is not in the window now under the pointer.
    // A null W leaves the timer running.
    if (hoverTarget_ && hoverTimer_ && hoverTimer_->Enabled() && W && W->IndexOf(hoverTarget_) < 0)
        hoverTimer_->SetEnabled(false);
    // Windows below W get their highlight back on the item whose sub-menu is open, so the path to
    // W stays visible. For a null W the search gives the end, and the whole stack is treated this
    // way.
    auto at = std::find(windows_.begin(), windows_.end(), W);
    for (auto it = windows_.begin(); it != at && it != windows_.end(); ++it)
        if ((*it)->OpenItem) (*it)->SetHighlight((*it)->IndexOf((*it)->OpenItem), false, false);
    hovered_ = W;
    RecomputeStackOpacity();
}

// Walks from the top window down. Windows down to the hovered one get their own Alpha; with
// poMultiAlphaBlend each one below it loses AlphaStep but keeps at least AlphaStep. With Alpha 251
// and step 40, three windows get 251, 211, 171 when the top one is hovered, and 251, 251, 211 when
// the middle one is. With none hovered they all keep their Alpha.
void TQuickPopupMenu::RecomputeStackOpacity() {
    const bool transparent = MenuTransparencyMode() > 0;
    bool passed = false;
    int32_t prev = 255;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        TQuickPopupMenuWindow* w = *it;
        const TQuickMenuProp& P = w->Look();
        int32_t target = 255;
        if (transparent) {
            if (!passed || !(options_ & poMultiAlphaBlend))
                target = P.Alpha;
            else
                target = std::max(prev - P.AlphaStep, P.AlphaStep);
        }
        prev = target;
        // Set after the target is computed, so the hovered window itself is not dimmed.
        if (w == hovered_) passed = true;
        w->SetOpacityTarget(target);
    }
}

void TQuickPopupMenu::CloseWindowsAbove(TQuickPopupMenuWindow* W) {
    auto it = std::find(windows_.begin(), windows_.end(), W);
    // CloseWindow closes its argument too, so it gets the window after W. Nothing happens when W
    // is on top or not on the stack.
    if (it != windows_.end() && it + 1 != windows_.end()) CloseWindow(*(it + 1));
}

void TQuickPopupMenu::CloseWindow(TQuickPopupMenuWindow* W) {
    size_t from = 0;
    if (W) {
        auto it = std::find(windows_.begin(), windows_.end(), W);
        if (it == windows_.end()) return;
        from = size_t(it - windows_.begin());
    }
    if (windows_.empty()) return;
    // The size is read again on each pass because OnCloseWindow may close windows itself. Going
    // from the top closes sub-menus before their parents.
    while (windows_.size() > from) {
        TQuickPopupMenuWindow* w = windows_.back();
        if (OnCloseWindow) OnCloseWindow(this, w);
        if (windows_.empty() || windows_.back() != w) continue; // a handler closed it already
        // Taken off the stack before the delete, so nothing that runs during destruction finds the
        // window there.
        windows_.pop_back();
        if (hovered_ == w) hovered_ = windows_.empty() ? nullptr : windows_.back();
        if (!windows_.empty()) windows_.back()->OpenItem = nullptr;
        if (w->HandleAllocated() && OsGetCapture() == w->Handle()) OsReleaseCapture();
        if (w->Menu()) delete w;
    }
    if (windows_.empty())
        EndMenu();
    else
        RecomputeStackOpacity();
}

void TQuickPopupMenu::EndMenu() {
    if (!loopRunning_) return;
    // Several paths lead here. Clearing the flag first makes the rest run once, even if one of the
    // handlers called below closes the menu again.
    loopRunning_ = false;
    SelectItem(nullptr);
    if (OsGetCapture()) OsReleaseCapture();
    if (OnCloseMenu) OnCloseMenu(this);
    if (hoverTimer_) hoverTimer_->SetEnabled(false);
    RemoveHooks();
}

void TQuickPopupMenu::OpenSubMenu(TQuickPopupMenuWindow* W, int32_t Index) {
    TMenuItem* item = W ? W->Item(Index) : nullptr;
    if (!item || item->Count() == 0) return;
    // The sub-menu is already showing and stays. OpenItem can outlast its window when Choose or
    // Notification takes that window off the stack; W is then on top, and the sub-menu is opened
    // anew.
    if (W->OpenItem == item && W != TopWindow()) return;
    CloseWindowsAbove(W);
    W->LightItem(Index);
    const TQuickMenuProp& P = W->Look();
    TRect r = W->ItemScreenRect(Index);
    // Moving up by border and inset brings the content, not the frame, level with the parent row:
    // for a row top of 50, border 2 and inset 2, the window opens at 46.
    OpenWindow(item, r.Right + P.Inset.Right, r.Top - P.Border - P.Inset.Top, W->Level() + 1, 0, W, Index);
    // The window appeared under the pointer: its first move is not a hover.
    OsMsg m;
    // PeekMessage hands out a quit message whatever the filter is. Having removed it, this code
    // must post it again with its exit code, or the application would miss it.
    if (OsPeekMessage(&m, nullptr, OS_WM_MOUSEMOVE, OS_WM_MOUSEMOVE, OS_PM_REMOVE) && m.message == OS_WM_QUIT)
        OsPostQuitMessage(int32_t(m.wParam));
}

void TQuickPopupMenu::Choose(TQuickPopupMenuWindow* W, int32_t Index, bool ByKeyboard, TShiftState Shift) {
    TMenuItem* item = W ? W->Item(Index) : nullptr;
    if (!item || !item->Visible() || !item->Enabled() || SeparatorKind(item)) return;
    const bool dbl = Shift & ssDouble;
    auto flash = [&](TQuickPopupMenuWindow* win, int32_t i) {
        // A window that flashes is taken off the stack, so the CloseWindow that follows neither
        // deletes it nor reports it to OnCloseWindow. The flash must therefore come before the
        // close.
        if (FancyAnimations() > 0 && !dragPending_ && win->Flash(i)) {
            // The flashing window lives on by itself.
            auto it = std::find(windows_.begin(), windows_.end(), win);
            if (it != windows_.end()) {
                if (hovered_ == win) hovered_ = nullptr;
                windows_.erase(it);
            }
        }
    };
    if (item->Count() == 0) {
        // The menu stays open only when the flag and a right, touch or pen marker come together; a
        // left click or a key closes it even with qmfNoClose.
        const bool closing = !((ItemFlags(item) & qmfNoClose) && (Shift & (ssRight | ssTouch | ssPen)));
        // A double click posts no command for an item without children. If the item keeps the menu
        // open, the double click closes it.
        if (!dbl) {
            if (closing) flash(W, Index);
            PostMenuCommand(item);
            if (!closing) {
                W->InvalidateItem(Index);
                if (!(Shift & (ssTouch | ssPen))) W->RestartHover(Index);
                return;
            }
            CloseWindow(nullptr);
        } else if (!closing) {
            CloseWindow(nullptr);
        }
        return;
    }
    // A double click on a parent runs its first default child; without one, the sub-menu opens as
    // for a single click.
    if (dbl) {
        for (int32_t i = 0; i < item->Count(); ++i) {
            TMenuItem* child = item->Items(i);
            if (!child->Default()) continue;
            PostMenuCommand(child);
            CloseWindow(nullptr);
            return;
        }
    }
    OpenSubMenu(W, Index);
}

void TQuickPopupMenu::UpdateHoverTimer(TMenuItem* I, bool Open) {
    if (!hoverTimer_) return;
    TMenuItem* T = hoverTimer_->Enabled() ? hoverTarget_ : nullptr;
    int32_t d = !T ? (Open ? 1 : 0) : (T->Count() == 0 ? -1 : ((I != T || Open) ? 1 : 0));
    if (d > 0) hoverTimer_->SetEnabled(false);
    if (d == 0) return;
    hoverTarget_ = I;
    const int32_t interval = I && I->Count() > 0 ? kHoverOpenMs : kHoverCloseMs;
    // Only the -1 case gets here with the timer on. Moving from one plain item to another keeps
    // the 450 ms running, so the pointer cannot put off the close; moving to a parent item starts
    // a new wait of 300 ms.
    if (hoverTimer_->Enabled() && hoverTimer_->Interval() == interval) return;
    hoverTimer_->SetEnabled(false);
    hoverTimer_->SetInterval(interval);
    hoverTimer_->SetEnabled(true);
}

void TQuickPopupMenu::HoverExpired() {
    // Stopped first, so each wait acts once.
    if (hoverTimer_) hoverTimer_->SetEnabled(false);
    TMenuItem* target = hoverTarget_;
    if (!target) return;
    for (TQuickPopupMenuWindow* w : windows_) {
        int32_t i = w->IndexOf(target);
        if (i < 0) continue;
        if (target->Count() > 0)
            OpenSubMenu(w, i);
        else
            CloseWindowsAbove(w);
        // Leaving at once is required: both calls above can change windows_, which would
        // invalidate the loop's iterator.
        return;
    }
}

int32_t TQuickPopupMenu::HostCommand(int32_t Code, intptr_t Value) {
    if (windows_.empty()) return 0;
    uint32_t key = 0;
    // For codes 0, 1, 3 and 7 the sign of Value gives the direction; the other codes stand for one
    // fixed key.
    switch (Code) {
    case 0:
    case 1:
    case 3:
    case 7: key = Value < 0 ? OS_VK_UP : Value > 0 ? OS_VK_DOWN : 0; break;
    case MENU_NAV_ENTER: key = OS_VK_RETURN; break;
    case MENU_NAV_ESCAPE: key = OS_VK_ESCAPE; break;
    case MENU_NAV_UP:
    case 40: key = OS_VK_UP; break;
    case MENU_NAV_DOWN:
    case 41: key = OS_VK_DOWN; break;
    case 42: key = OS_VK_LEFT; break;
    case 43: key = OS_VK_RIGHT; break;
    default: return 0;
    }
    const bool any = Code == 0 || Code == 1 || Code == 3 || Code == 7;
    // The fixed keys act only for a positive Value. Code 42 with Value 0 presses nothing but still
    // returns 1, as a recognised code.
    if (key && (any || Value > 0)) KeyDown(key, false);
    return 1;
}

// --- The process-wide open menu ------------------------------------------------------

TQuickPopupMenu* OpenQuickMenu() { return g_open && g_open->WindowCount() > 0 ? g_open : nullptr; }
bool IsMenuOpen() { return OpenQuickMenu() != nullptr; }

void CloseOpenMenu() {
    if (TQuickPopupMenu* m = OpenQuickMenu()) m->CloseWindow(nullptr);
}

bool CloseIfClickAnyOutside() {
    TQuickPopupMenu* m = OpenQuickMenu();
    if (!m || !(m->Options() & poClickAnyOutside)) return false;
    m->CloseWindow(nullptr);
    return true;
}

bool IsQuickMenuWindow(OsHWND Window) {
    TQuickPopupMenu* m = OpenQuickMenu();
    if (!m || !Window) return false;
    for (int32_t i = 0; i < m->WindowCount(); ++i) {
        TQuickPopupMenuWindow* w = m->Window(i);
        // Windows without a handle are skipped, so Handle() is asked only where one exists.
        if (!w->HandleAllocated()) continue;
        if (w->Handle() == Window || OsIsChild(w->Handle(), Window)) return true;
    }
    return false;
}

int32_t OpenMenuHostCommand(int32_t Code, intptr_t Value) {
    TQuickPopupMenu* m = OpenQuickMenu();
    return m ? m->HostCommand(Code, Value) : 0;
}

void InitQuickMenus() {
    if (!g_prop) g_prop = new TQuickMenuProp;
    // Only marks the look for computing at first use. A repeated call keeps the object but has it
    // reset the next time it is asked for.
    g_propPending = true;
    QuickControlHooks.MenuIsOpen = &IsMenuOpen;
    QuickControlHooks.MenuClicksAnyOutside = [] {
        TQuickPopupMenu* m = OpenQuickMenu();
        return m && (m->Options() & poClickAnyOutside) != 0;
    };
    QuickControlHooks.CloseMenu = &CloseOpenMenu;
    QuickControlHooks.IsMenuWindow = &IsQuickMenuWindow;
    SetPopupMenuOpenQuery([] { return IsMenuOpen(); });
    DispMetricsHooks.FancyAnimationsChanged = [](int32_t level) {
        // Going through QuickMenuProp computes a pending look first; otherwise its later Reset
        // would overwrite this Inset. Open windows have their own copies and do not change.
        if (TQuickMenuProp* prop = QuickMenuProp()) prop->Inset = level > 0 ? TRect{2, 2, 2, 2} : TRect{};
    };
}

void FinalizeQuickMenus() {
    // The menu closes while the hooks and the shared look are still in place. The look is deleted
    // last, after the hook that writes to it is gone.
    CloseOpenMenu();
    QuickControlHooks.MenuIsOpen = nullptr;
    QuickControlHooks.MenuClicksAnyOutside = nullptr;
    QuickControlHooks.CloseMenu = nullptr;
    QuickControlHooks.IsMenuWindow = nullptr;
    SetPopupMenuOpenQuery(nullptr);
    DispMetricsHooks.FancyAnimationsChanged = nullptr;
    FinalizeMenuCommands();
    FreeFlashingMenuWindows();
    delete g_prop;
    g_prop = nullptr;
}
