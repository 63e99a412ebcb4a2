#include "menus/menu_command.h"

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>

#include "framework/application.h"
#include "framework/component.h"
#include "framework/menu.h"
#include "menus/quick_popup_menu.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kMenuCommandMessage = OS_WM_USER + 0x51;
constexpr const char16_t* kCommandWindowClass = u"VeltoQuickMenuCommands";

// Keeps the posted items, forgetting each one that is freed first.
class TCommandTable : public TComponent {
public:
    TCommandTable() : TComponent(nullptr) {}
    ~TCommandTable() override {
        for (auto& [id, item] : items) item->RemoveFreeNotification(this);
    }
    uint32_t Add(TMenuItem* Item) {
        uint32_t id = next++;
        if (next == 0) next = 1;
        items[id] = Item;
        Item->FreeNotification(this);
        return id;
    }
    TMenuItem* Take(uint32_t Id) {
        auto it = items.find(Id);
        if (it == items.end()) return nullptr;
        TMenuItem* item = it->second;
        items.erase(it);
        bool stillPosted = false;
        for (auto& [id, other] : items) stillPosted |= other == item;
        if (!stillPosted) item->RemoveFreeNotification(this);
        return item;
    }
    std::map<uint32_t, TMenuItem*> items;
    uint32_t next = 1;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != TOperation::opRemove) return;
        for (auto it = items.begin(); it != items.end();) it = it->second == AComponent ? items.erase(it) : ++it;
    }
};

std::unique_ptr<TCommandTable> g_table;
OsHWND g_window = nullptr;

OsLRESULT VELTO_CALL CommandWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (message != kMenuCommandMessage) return OsDefWindowProc(window, message, wParam, lParam);
    TMenuItem* item = g_table ? g_table->Take(uint32_t(wParam)) : nullptr;
    if (!item) return 0;
    try {
        item->Click();
    } catch (const std::exception& e) {
        CloseOpenMenu();
        if (Application) Application->HandleException(item, &e);
    } catch (...) {
        CloseOpenMenu();
        std::runtime_error unknown("unknown exception in a menu command");
        if (Application) Application->HandleException(item, &unknown);
    }
    return 0;
}

OsHWND CommandWindow() {
    if (g_window && OsIsWindow(g_window)) return g_window;
    OsWndClass existing{};
    if (OsGetClassInfo(kCommandWindowClass, &existing) && existing.proc != &CommandWindowProc)
        OsUnregisterClass(kCommandWindowClass);
    if (!OsGetClassInfo(kCommandWindowClass, &existing)) {
        OsWndClass wc{};
        wc.proc = &CommandWindowProc;
        wc.className = kCommandWindowClass;
        OsRegisterClass(&wc);
    }
    g_window = OsCreateWindowEx(0, kCommandWindowClass, u"", 0, 0, 0, 0, 0, OS_HWND_MESSAGE, nullptr);
    return g_window;
}

} // namespace

bool PostMenuCommand(TMenuItem* Item) {
    if (!Item) return false;
    OsHWND w = CommandWindow();
    if (!w) return false;
    if (!g_table) g_table = std::make_unique<TCommandTable>();
    uint32_t id = g_table->Add(Item);
    if (OsPostMessage(w, kMenuCommandMessage, OsWPARAM(id), 0)) return true;
    g_table->Take(id);
    return false;
}

int32_t PendingMenuCommands() { return g_table ? int32_t(g_table->items.size()) : 0; }

void FinalizeMenuCommands() {
    if (g_window && OsIsWindow(g_window)) OsDestroyWindow(g_window);
    g_window = nullptr;
    OsUnregisterClass(kCommandWindowClass);
    g_table.reset();
}
