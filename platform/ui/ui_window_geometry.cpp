// A window's place on the screen: centring, raising, and its rectangles.
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

using namespace ui_detail;

BOOL CenterWindow(HWND hwnd, HWND center_on)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget) return;
        QWidget* w = o->widget;
        QRect area;
        ui_window_object* c = lookup(center_on);
        if (c && c->widget)
            area = c->widget->window()->frameGeometry();
        else if (w->parentWidget())
            area = w->parentWidget()->window()->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        if (area.isValid()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
        ok = TRUE;
    });
    return ok;
}

BOOL BringWindowToTop(HWND hwnd)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget) return;
        o->widget->window()->raise();
        o->widget->window()->activateWindow();
        ok = TRUE;
    });
    return ok;
}

BOOL SetForegroundWindow(HWND hwnd) { return BringWindowToTop(hwnd); }

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget || !rect) return;
        *rect = RECT{0, 0, o->widget->width(), o->widget->height()};
        ok = TRUE;
    });
    return ok;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    BOOL ok = FALSE;
    invoke([&] {
        ui_window_object* o = lookup(hwnd);
        if (!o || !o->widget || !rect) return;
        const QRect g(o->widget->mapToGlobal(QPoint(0, 0)), o->widget->size());
        *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        ok = TRUE;
    });
    return ok;
}
