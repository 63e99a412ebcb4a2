// Removing a module's registrations from the window manager at its unload.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/backends/headless/wm.h"
#include "platform/library.h"
#include "platform/timer_queue.h"
#include "platform/window.h"

using namespace wm;

namespace {

// Which procedures lie in the module, each looked up once.
class InModule {
public:
    explicit InModule(OsModule module) : module_(module) {}
    bool operator()(const void* proc) {
        if (!proc) return false;
        auto it = seen_.find(proc);
        if (it == seen_.end()) it = seen_.emplace(proc, OsModuleFromAddress(proc) == module_).first;
        return it->second;
    }

private:
    OsModule module_;
    std::map<const void*, bool> seen_;
};

template <typename P> const void* Address(P proc) { return reinterpret_cast<const void*>(proc); }

} // namespace

OS_EXTERN_C int32_t OsRemoveModuleRegistrations(const void* address) {
    const OsModule module = OsModuleFromAddress(address);
    if (!module) return 0;
    InModule in(module);
    int32_t removed = 0;
    std::vector<OsHWND> roots;
    {
        std::lock_guard lock(S().lock);
        const uint32_t thread = ThreadId();
        // The highest window of each subtree to go: destroying it takes
        // its children along.
        for (auto& [id, w] : S().windows) {
            if (w->destroyed || w->destroying || w->thread != thread || !in(Address(w->proc))) continue;
            bool parentGoes = false;
            for (Window* p = w->parent; p && !parentGoes; p = p->parent)
                parentGoes = !p->destroyed && p->thread == thread && in(Address(p->proc));
            if (!parentGoes) roots.push_back(Handle(w.get()));
        }
        auto& timers = S().timers;
        const size_t before = timers.size();
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.thread == thread && in(Address(t.proc)); }),
                     timers.end());
        removed += int32_t(before - timers.size());
        auto& hooks = MyQueue().hooks;
        const size_t hooked = hooks.size();
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return in(Address(h.proc)); }),
                    hooks.end());
        removed += int32_t(hooked - hooks.size());
    }
    // Timer-queue callbacks belong to no thread: they go from here, each
    // after a run under way has returned.
    for (OsHTIMER t : QueueTimersWhere([](const void*cb, void*c) { return (*static_cast<InModule*>(c))(cb); }, &in))
        if (OsDeleteTimerQueueTimer(t)) ++removed;
    // Outside the lock: the procedures see WM_DESTROY while their code is
    // still there.
    for (OsHWND w : roots)
        if (OsIsWindow(w) && OsDestroyWindow(w)) ++removed;
    std::lock_guard lock(S().lock);
    for (auto it = S().classes.begin(); it != S().classes.end();) {
        const bool used = std::any_of(S().windows.begin(), S().windows.end(), [&](const auto& w) {
            return w.second->cls == it->second && !w.second->destroyed;
        });
        if (!used && in(Address(it->second->info.proc))) {
            it = S().classes.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}
