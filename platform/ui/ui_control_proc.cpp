// The built-in processing of a template control: the messages every control
// answers, then those of its class (buttons, progress bars and pictures here).
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>

#include <algorithm>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

namespace {

LRESULT button_proc(QAbstractButton* b, UINT msg, WPARAM w)
{
    if (msg == BM_GETCHECK) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    if (msg == BM_SETCHECK) {
        const QSignalBlocker block(b);
        auto* r = qobject_cast<QRadioButton*>(b);
        const bool exclusive = r && r->autoExclusive();
        if (exclusive) r->setAutoExclusive(false);
        b->setChecked(w == BST_CHECKED);
        if (exclusive) r->setAutoExclusive(true);
        return 0;
    }
    if (msg == BM_CLICK) {
        b->click();
        return 0;
    }
    return 0;
}

LRESULT progress_proc(ui_window_object* o, QProgressBar* p, UINT msg, WPARAM w, LPARAM l)
{
    const int old = p->value() < o->range_min ? o->range_min : p->value();
    auto set = [&](int v) { p->setValue(std::clamp(v, o->range_min, std::max(o->range_min, o->range_max))); };
    switch (msg) {
    case PBM_SETRANGE:
        o->range_min = LOWORD(static_cast<uintptr_t>(l));
        o->range_max = HIWORD(static_cast<uintptr_t>(l));
        p->setRange(o->range_min, std::max(o->range_min, o->range_max));
        return MAKELONG(0, 100);
    case PBM_SETRANGE32:
        o->range_min = static_cast<int>(static_cast<intptr_t>(w));
        o->range_max = static_cast<int>(l);
        p->setRange(o->range_min, std::max(o->range_min, o->range_max));
        return 0;
    case PBM_SETPOS:
        set(static_cast<int>(static_cast<intptr_t>(w)));
        return old;
    case PBM_DELTAPOS:
        set(old + static_cast<int>(static_cast<intptr_t>(w)));
        return old;
    case PBM_GETPOS:
        return old;
    default:
        return 0;
    }
}

LRESULT image_proc(ui_window_object* o, QLabel* lab, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == STM_SETICON || (msg == STM_SETIMAGE && w == IMAGE_ICON)) {
        HICON old = o->icon;
        o->icon = reinterpret_cast<HICON>(msg == STM_SETICON ? static_cast<LPARAM>(w) : l);
        auto img = ui_image_of(o->icon);
        if (img)
            lab->setPixmap(pixmap_of(*img, lab->width(), lab->height()));
        else
            lab->clear();
        return reinterpret_cast<LRESULT>(old);
    }
    if (msg == STM_SETIMAGE && w == IMAGE_BITMAP) {
        auto img = ui_image_of(reinterpret_cast<HBITMAP>(l));
        if (img) lab->setPixmap(pixmap_of(*img, lab->width(), lab->height()));
        return 0;
    }
    if (msg == STM_GETICON) return reinterpret_cast<LRESULT>(o->icon);
    return 0;
}

} // namespace

LRESULT control_proc(ui_window_object* o, HWND /*h*/, UINT msg, WPARAM w, LPARAM l)
{
    QWidget* widget = o->widget;
    switch (msg) {
    case WM_SETTEXT:
        set_control_text(o, l ? reinterpret_cast<const wchar_t*>(l) : L"");
        return TRUE;
    case WM_GETTEXT:
        return copy_out(control_text(o), w, l);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(control_text(o).size());
    case WM_SETFONT:
        o->font = reinterpret_cast<HFONT>(w);
        if (widget) widget->setFont(font_of(o->font));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(o->font);
    default:
        break;
    }
    if (!widget) return 0;
    switch (o->control) {
    case ui_control_kind::check_box:
    case ui_control_kind::radio_button:
    case ui_control_kind::push_button:
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) return button_proc(b, msg, w);
        return 0;
    case ui_control_kind::edit:
        return edit_proc(o, widget, msg, w, l);
    case ui_control_kind::combo_box:
        if (auto* c = qobject_cast<QComboBox*>(widget)) return combo_proc(o, c, msg, w, l);
        return 0;
    case ui_control_kind::list_box:
        if (auto* lw = qobject_cast<QListWidget*>(widget)) return list_proc(o, lw, msg, w, l);
        return 0;
    case ui_control_kind::progress_bar:
        if (auto* p = qobject_cast<QProgressBar*>(widget)) return progress_proc(o, p, msg, w, l);
        return 0;
    case ui_control_kind::icon:
    case ui_control_kind::bitmap:
        if (auto* lab = qobject_cast<QLabel*>(widget)) return image_proc(o, lab, msg, w, l);
        return 0;
    default:
        break;
    }
    if (o->control == ui_control_kind::list_view) return list_view_proc(o, msg, w, l);
    return 0;
}

} // namespace ui_detail
