// Window handles: the registry that maps each handle to its object, the
// destruction of a window with its children, and the calls that ask about it.

#include <QTimer>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

ui_window_object::ui_window_object() = default;
ui_window_object::~ui_window_object() = default;

namespace ui_detail {

namespace {

// Handles are the objects' addresses; the map owns the objects. Changed on the
// user-interface thread only; the lock lets other threads ask IsWindow.
std::mutex g_windows_mutex;
std::unordered_map<HWND, std::unique_ptr<ui_window_object>> g_windows;

const char* const k_handle_property = "tvx_hwnd";

} // namespace

ui_window_object* lookup(HWND h)
{
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(g_windows_mutex);
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : it->second.get();
}

HWND handle_of(const QWidget* w)
{
    if (!w) return nullptr;
    const QVariant v = w->property(k_handle_property);
    if (!v.isValid()) return nullptr;
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(v.toULongLong()));
    return lookup(h) ? h : nullptr;
}

HWND register_window(std::unique_ptr<ui_window_object> obj)
{
    // Handles are never reused: a message or signal still on its way to a window
    // that is gone must not reach a newer window at the same address.
    static uintptr_t serial = 0; // user-interface thread only
    HWND h = reinterpret_cast<HWND>(++serial << 4);
    obj->self = h;
    QWidget* w = obj->widget;
    if (obj->parent) {
        if (ui_window_object* p = lookup(obj->parent)) p->children.push_back(h);
    }
    {
        std::lock_guard<std::mutex> lock(g_windows_mutex);
        g_windows.emplace(h, std::move(obj));
    }
    if (w) {
        w->setProperty(k_handle_property, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(h))));
        // A widget deleted with its parent takes its handle along.
        ui_window_object* o = lookup(h);
        o->destroyed_connection = QObject::connect(w, &QObject::destroyed, [h] { destroy_window(h, false); });
    }
    return h;
}

void destroy_window(HWND h, bool delete_widget)
{
    ui_window_object* o = lookup(h);
    if (!o) return;
    const std::vector<HWND> children = o->children;
    for (HWND c : children) destroy_window(c, false);
    for (auto& t : o->timers) t.second->stop();
    if (o->wrapper && o->wrapper->m_hWnd == h) o->wrapper->m_hWnd = nullptr;
    if (ui_window_object* p = lookup(o->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    QObject::disconnect(o->destroyed_connection);
    ui_message_target* target = o->target;
    QPointer<QWidget> w = o->widget;
    std::unique_ptr<ui_window_object> gone;
    {
        std::lock_guard<std::mutex> lock(g_windows_mutex);
        auto it = g_windows.find(h);
        gone = std::move(it->second);
        g_windows.erase(it);
    }
    gone.reset();
    if (w) {
        w->setProperty(k_handle_property, QVariant());
        if (delete_widget) {
            help_owner_closing(w);
            w->hide();
            if (dispatch_depth() > 0)
                w->deleteLater();
            else
                delete w.data();
        }
    }
    if (target) target->OnFinalMessage(h);
}

} // namespace ui_detail

using namespace ui_detail;

BOOL IsWindow(HWND hwnd) { return lookup(hwnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hwnd)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o) return;
        if (o->modal && o->in_loop) {
            // A modal window is ended first; its owner's DoModal then destroys it.
            force_end_modal(hwnd);
            ok = TRUE;
            return;
        }
        destroy_window(hwnd, true);
        ok = TRUE;
    });
    return ok;
}

HWND GetParent(HWND hwnd)
{
    HWND p = nullptr;
    invoke([&] {
        if (ui_window_object* o = lookup(hwnd)) p = o->parent;
    });
    return p;
}

HWND GetDesktopWindow()
{
    // Never registered: no window of ours. Odd, so no serial handle equals it.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7));
}

BOOL CWindow::DestroyWindow()
{
    const BOOL ok = ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return ok;
}
