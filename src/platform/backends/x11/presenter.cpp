// The presenter over Xlib: one real window per presented desktop window,
// its pixels put as a 24-bit image (the desktop's 0xAARRGGBB words are the
// display's little-endian TrueColor layout as they stand), its input
// injected into the desktop at the desktop window's screen position.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/present.h"

struct OsPresenter {
    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    std::vector<uint32_t> pixels;
    OsHWND source = nullptr;
    int width = 0, height = 0;
};

namespace {

// A window that went away under us (the user's window manager, a test
// closing it) must not end the process: Xlib's default handler would.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void Fail(char* error, int32_t size, const char* text) {
    if (error && size > 0) std::snprintf(error, size_t(size), "%s", text);
}

// Keys the toolkit acts on; everything else arrives as characters only.
uint32_t VirtualKey(KeySym key) {
    if (key >= XK_a && key <= XK_z) return uint32_t('A' + (key - XK_a));
    if (key >= XK_A && key <= XK_Z) return uint32_t('A' + (key - XK_A));
    if (key >= XK_0 && key <= XK_9) return uint32_t('0' + (key - XK_0));
    if (key >= XK_F1 && key <= XK_F12) return uint32_t(OS_VK_F1 + (key - XK_F1));
    switch (key) {
    case XK_BackSpace: return OS_VK_BACK;
    case XK_Tab: return OS_VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return OS_VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R: return OS_VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return OS_VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return OS_VK_MENU;
    case XK_Escape: return OS_VK_ESCAPE;
    case XK_space: return OS_VK_SPACE;
    case XK_Prior: return OS_VK_PRIOR;
    case XK_Next: return OS_VK_NEXT;
    case XK_End: return OS_VK_END;
    case XK_Home: return OS_VK_HOME;
    case XK_Left: return OS_VK_LEFT;
    case XK_Up: return OS_VK_UP;
    case XK_Right: return OS_VK_RIGHT;
    case XK_Down: return OS_VK_DOWN;
    case XK_Insert: return OS_VK_INSERT;
    case XK_Delete: return OS_VK_DELETE;
    case XK_Menu: return OS_VK_APPS;
    default: return 0;
    }
}

bool MakeImage(OsPresenter& p, int width, int height) {
    if (p.image) {
        p.image->data = nullptr; // the pixels belong to the vector
        XDestroyImage(p.image);
        p.image = nullptr;
    }
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    Visual* visual = DefaultVisual(p.display, DefaultScreen(p.display));
    p.image = XCreateImage(p.display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(p.pixels.data()), unsigned(width),
                           unsigned(height), 32, width * 4);
    if (p.image) p.image->byte_order = LSBFirst;
    return p.image != nullptr;
}

void Inject(OsPresenter& p, const XEvent& e) {
    OsRect rect{};
    if (!OsGetWindowRect(p.source, &rect)) return;
    switch (e.type) {
    case MotionNotify: OsInjectMouseMove(rect.left + e.xmotion.x, rect.top + e.xmotion.y); break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = e.type == ButtonPress;
        OsInjectMouseMove(rect.left + e.xbutton.x, rect.top + e.xbutton.y);
        switch (e.xbutton.button) {
        case Button1: OsInjectMouseButton(0, down); break;
        case Button2: OsInjectMouseButton(2, down); break;
        case Button3: OsInjectMouseButton(1, down); break;
        // The display reports each wheel notch as a press and a release.
        case Button4:
            if (down) OsInjectMouseWheel(120, false);
            break;
        case Button5:
            if (down) OsInjectMouseWheel(-120, false);
            break;
        case 6:
            if (down) OsInjectMouseWheel(-120, true);
            break;
        case 7:
            if (down) OsInjectMouseWheel(120, true);
            break;
        case 8: OsInjectMouseButton(3, down); break;
        case 9: OsInjectMouseButton(4, down); break;
        default: break;
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = e.xkey;
        char text[8] = {};
        KeySym sym = 0;
        const int length = XLookupString(&key, text, sizeof text, &sym, nullptr);
        if (const uint32_t vk = VirtualKey(XLookupKeysym(&key, 0))) OsInjectKey(vk, e.type == KeyPress);
        if (e.type == KeyPress && length == 1 && (unsigned char)text[0] >= 0x20 && text[0] != 0x7F)
            OsInjectChar(char16_t((unsigned char)text[0]));
        break;
    }
    default: break;
    }
}

} // namespace

extern "C" OS_API void VELTO_CALL OsPresentClose(OsPresenter* p);

extern "C" OS_API OsPresenter* VELTO_CALL OsPresentOpen(OsHWND window, const char* title, char* error,
                                                        int32_t errorSize) {
    OsRect rect{};
    if (!OsIsWindow(window) || !OsGetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        Fail(error, errorSize, "the window to present is not a window of the desktop");
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        char text[256];
        std::snprintf(text, sizeof text, "cannot open the display %s", name && *name ? name : "(DISPLAY is not set)");
        Fail(error, errorSize, text);
        return nullptr;
    }
    XSetErrorHandler(&IgnoreErrors);
    const int screen = DefaultScreen(display);
    if (DefaultDepth(display, screen) < 24) {
        Fail(error, errorSize, "the display is not a 24-bit true-colour display");
        XCloseDisplay(display);
        return nullptr;
    }
    auto* p = new (std::nothrow) OsPresenter;
    if (!p) {
        XCloseDisplay(display);
        Fail(error, errorSize, "out of memory");
        return nullptr;
    }
    p->display = display;
    p->source = window;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    p->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                    BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, p->window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | StructureNotifyMask);
    p->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, p->window, &p->deleteWindow, 1);
    XStoreName(display, p->window, title ? title : "velto");
    // A fixed size: the desktop window decides it, not the window manager.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, p->window, hints);
        XFree(hints);
    }
    p->gc = XCreateGC(display, p->window, 0, nullptr);
    if (!MakeImage(*p, width, height)) {
        Fail(error, errorSize, "the display cannot take a 32-bit image");
        OsPresentClose(p);
        return nullptr;
    }
    XMapWindow(display, p->window);
    XFlush(display);
    return p;
}

extern "C" OS_API int32_t VELTO_CALL OsPresentStep(OsPresenter* p, int32_t waitMs) {
    if (!p || !OsIsWindow(p->source)) return 0;
    if (!XPending(p->display) && waitMs > 0) {
        const int fd = ConnectionNumber(p->display);
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
        select(fd + 1, &read, nullptr, nullptr, &timeout);
    }
    while (XPending(p->display)) {
        XEvent e;
        XNextEvent(p->display, &e);
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == p->deleteWindow) return 0;
        if (e.type == DestroyNotify) return 0;
        Inject(*p, e);
    }
    if (!OsIsWindow(p->source)) return 0;
    OsRect rect{};
    OsGetWindowRect(p->source, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return 1;
    if (width != p->width || height != p->height) {
        XResizeWindow(p->display, p->window, unsigned(width), unsigned(height));
        if (!MakeImage(*p, width, height)) return 0;
    }
    if (OsCaptureWindow(p->source, p->pixels.data(), width * 4)) {
        XPutImage(p->display, p->window, p->gc, p->image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFlush(p->display);
    }
    return 1;
}

extern "C" OS_API void VELTO_CALL OsPresentClose(OsPresenter* p) {
    if (!p) return;
    if (p->image) {
        p->image->data = nullptr;
        XDestroyImage(p->image);
    }
    if (p->gc) XFreeGC(p->display, p->gc);
    if (p->window) XDestroyWindow(p->display, p->window);
    XCloseDisplay(p->display);
    delete p;
}
