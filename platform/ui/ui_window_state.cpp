// A window's state: focus, enabling and showing.
#include <QApplication>

#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

using namespace ui_detail;

HWND SetFocus(HWND hwnd)
{
    HWND before = nullptr;
    invoke([&] {
        before = handle_of(QApplication::focusWidget());
        if (ui_window_object* o = lookup(hwnd)) {
            if (o->widget) o->widget->setFocus(Qt::OtherFocusReason);
        }
    });
    return before;
}

HWND GetFocus()
{
    HWND h = nullptr;
    invoke([&] { h = handle_of(QApplication::focusWidget()); });
    return h;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    BOOL was_disabled = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget) return;
        was_disabled = o->widget->isEnabled() ? FALSE : TRUE;
        o->widget->setEnabled(enable != FALSE);
    });
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    BOOL r = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        r = (o && o->widget && o->widget->isEnabled()) ? TRUE : FALSE;
    });
    return r;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    BOOL was_visible = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget) return;
        was_visible = o->widget->isHidden() ? FALSE : TRUE;
        o->widget->setVisible(cmd != SW_HIDE);
    });
    return was_visible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    BOOL r = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget) return;
        // Shown itself and within every parent up to its window.
        r = (!o->widget->isHidden() && o->widget->isVisibleTo(o->widget->window())) ? TRUE : FALSE;
    });
    return r;
}
