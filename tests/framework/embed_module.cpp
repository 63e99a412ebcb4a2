// A test module (loaded by path, as the plug-in is): a form whose panel
// moves into a window of the loading program and back. The panel hands
// keys nothing consumed to the window it lives in.
#include <memory>

#include "framework/application.h"
#include "framework/form.h"
#include "platform/api.h"
#include "platform/paint.h"

namespace {

class Fill : public TGraphicControl {
public:
    Fill(TComponent* Owner, TColor c) : TGraphicControl(Owner), color(c) { ControlStyle |= csOpaque; }
    void Paint() override { Canvas()->FillRect(ClientRect(), color); }
    TColor color;
};

class WindowedFill : public TCustomControl {
public:
    WindowedFill(TComponent* Owner, TColor c) : TCustomControl(Owner), color(c) { ControlStyle |= csOpaque; }
    void Paint() override { Canvas()->FillRect(ClientRect(), color); }
    TColor color;
};

class Panel : public TCustomControl {
public:
    explicit Panel(TComponent* Owner) : TCustomControl(Owner) { ControlStyle |= csOpaque | csAcceptsControls; }
    void Paint() override { Canvas()->FillRect(ClientRect(), clBlue); }
    void WndProc(TMessage& m) override {
        bool key =
            m.Msg == OS_WM_KEYDOWN || m.Msg == OS_WM_KEYUP || m.Msg == OS_WM_SYSKEYDOWN || m.Msg == OS_WM_SYSKEYUP;
        TCustomControl::WndProc(m);
        if (key && m.WParam != 0 && !Parent() && ParentWindow())
            OsSendMessage(ParentWindow(), m.Msg, m.WParam, m.LParam);
    }
};

std::unique_ptr<TForm> g_form;
Panel* g_panel = nullptr;

} // namespace

#define EMBED_EXPORT OS_EXTERN_C __attribute__((visibility("default")))

// Builds the form (hidden) and puts its panel into host at (x, y). Returns the panel's window.
EMBED_EXPORT OsHWND EmbedCreate(OsHWND host, int32_t x, int32_t y) {
    g_form = std::make_unique<TForm>(nullptr);
    g_form->SetBorderStyle(TFormBorderStyle::bsNone);
    g_form->SetBounds(0, 0, 100, 60);
    g_panel = new Panel(g_form.get());
    g_panel->SetBounds(0, 0, 100, 60);
    g_panel->SetParent(g_form.get());
    g_panel->OnKeyDown = [](TObject*, uint16_t& k, TShiftState) {
        if (k == 'A') k = 0; // the panel's own key
    };
    auto* windowed = new WindowedFill(g_form.get(), clLime);
    windowed->SetBounds(10, 10, 20, 20);
    windowed->SetParent(g_panel);
    auto* windowless = new Fill(g_form.get(), clRed);
    windowless->SetBounds(50, 10, 20, 20);
    windowless->SetParent(g_panel);
    g_panel->SetParent(nullptr);
    g_panel->SetParentWindow(host);
    g_panel->HandleNeeded();
    g_panel->SetBounds(x, y, 100, 60);
    g_panel->Show();
    g_panel->SetFocus();
    return g_panel->Handle();
}

// Puts the panel back into its form and shows the form at (x, y).
EMBED_EXPORT OsHWND EmbedDetach(int32_t x, int32_t y) {
    if (!g_panel) return nullptr;
    g_panel->SetParentWindow(nullptr);
    g_panel->SetParent(g_form.get());
    g_panel->SetBounds(0, 0, 100, 60);
    g_form->SetBounds(x, y, 100, 60);
    g_form->Show();
    return g_panel->Handle();
}

EMBED_EXPORT int32_t EmbedChildCount() { return g_panel ? g_panel->ControlCount() : -1; }

EMBED_EXPORT void EmbedDestroy() {
    g_form.reset();
    g_panel = nullptr;
}
