// Window timers: WM_TIMER on every tick, until the timer is killed or the window goes.
#include <QTimer>

#include <algorithm>

#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

using namespace ui_detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* /*timer_proc*/)
{
    UINT_PTR r = 0;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o) return;
        auto& t = o->timers[id];
        if (!t) {
            t = std::make_unique<QTimer>();
            QObject::connect(t.get(), &QTimer::timeout, t.get(),
                             [hwnd, id] { boundary([&] { dispatch(hwnd, WM_TIMER, id, 0); }); });
        }
        t->start(static_cast<int>(std::max<UINT>(elapse, 1)));
        r = id ? id : 1;
    });
    return r;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o) return;
        auto it = o->timers.find(id);
        if (it == o->timers.end()) return;
        it->second->stop();
        // Deleted later: the timer may be the one whose tick runs this call.
        it->second.release()->deleteLater();
        o->timers.erase(it);
        ok = TRUE;
    });
    return ok;
}
