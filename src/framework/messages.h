// Framework messages: the record a control's window procedure dispatches,
// and the control notifications (CM_*) and reflected key notifications
// (CN_*) that controls send each other with Perform.
#pragma once

#include <cstdint>

#include "platform/message.h"

struct TMessage {
    uint32_t Msg = 0;
    OsWPARAM WParam = 0;
    OsLPARAM LParam = 0;
    OsLRESULT Result = 0;
};

enum : uint32_t {
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0,
    CM_DEACTIVATE = CM_BASE + 1,
    CM_DIALOGKEY = CM_BASE + 5, // wParam: key; answer 1 when taken
    CM_DIALOGCHAR = CM_BASE + 6,
    CM_FOCUSCHANGED = CM_BASE + 7,
    CM_PARENTFONTCHANGED = CM_BASE + 8,
    CM_PARENTCOLORCHANGED = CM_BASE + 9,
    CM_HITTEST = CM_BASE + 10, // lParam: packed client point; answer non-zero for a hit
    CM_VISIBLECHANGED = CM_BASE + 11,
    CM_ENABLEDCHANGED = CM_BASE + 12,
    CM_COLORCHANGED = CM_BASE + 13,
    CM_FONTCHANGED = CM_BASE + 14,
    CM_CURSORCHANGED = CM_BASE + 15,
    CM_TEXTCHANGED = CM_BASE + 18,
    CM_MOUSEENTER = CM_BASE + 19,
    CM_MOUSELEAVE = CM_BASE + 20,
    CM_SHOWINGCHANGED = CM_BASE + 28,
    CM_ENTER = CM_BASE + 29,
    CM_EXIT = CM_BASE + 30,
    CM_WANTSPECIALKEY = CM_BASE + 36,
    CM_CHILDKEY = CM_BASE + 38,          // wParam: key, lParam: the control; answer 1 when taken
    CM_CONTROLLISTCHANGE = CM_BASE + 44, // wParam: the control, lParam: 1 inserted / 0 removed
    CM_CONTROLCHANGE = CM_BASE + 54,
    CM_PARENTSHOWHINTCHANGED = CM_BASE + 48,
    CM_HINTSHOW = CM_BASE + 48 + 1,
    CM_MOUSEWHEEL = CM_BASE + 67, // wParam: shift | delta << 16, lParam: screen point
    CM_INVALIDATE = CM_BASE + 37,
    CM_CANCELMODE = CM_BASE + 4,
    CN_BASE = 0xBC00,
    CN_KEYDOWN = CN_BASE + OS_WM_KEYDOWN, // 0xBD00
    CN_KEYUP = CN_BASE + OS_WM_KEYUP,
    CN_CHAR = CN_BASE + OS_WM_CHAR,
    CN_SYSKEYDOWN = CN_BASE + OS_WM_SYSKEYDOWN,
    CN_SYSKEYUP = CN_BASE + OS_WM_SYSKEYUP,
    CN_SYSCHAR = CN_BASE + OS_WM_SYSCHAR,
};

inline int32_t LoWordS(OsLPARAM v) { return int16_t(uint32_t(v) & 0xFFFF); }
inline int32_t HiWordS(OsLPARAM v) { return int16_t((uint32_t(v) >> 16) & 0xFFFF); }
inline OsLPARAM PointToLParam(int32_t x, int32_t y) {
    return OsLPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
