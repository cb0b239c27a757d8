// The built-in processing of a dialog's or a page's window.
#include <QIcon>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

LRESULT dialog_proc(ui_window_object* o, HWND h, UINT msg, WPARAM w, LPARAM l)
{
    QWidget* widget = o->widget;
    switch (msg) {
    case WM_SETTEXT:
        o->text = l ? reinterpret_cast<const wchar_t*>(l) : L"";
        if (widget && widget->isWindow()) widget->setWindowTitle(qstr(o->text));
        return TRUE;
    case WM_GETTEXT:
        return copy_out(o->text, w, l);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(o->text.size());
    case WM_SETICON: {
        HICON old = o->icon;
        o->icon = reinterpret_cast<HICON>(l);
        if (widget) {
            if (auto img = ui_image_of(o->icon)) widget->setWindowIcon(QIcon(pixmap_of(*img)));
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_CLOSE:
        // As the dialog manager does: the close box is Cancel.
        if (o->kind == ui_window_kind::dialog) dispatch(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_SETFONT:
        o->font = reinterpret_cast<HFONT>(w);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(o->font);
    default:
        return 0;
    }
}

} // namespace ui_detail
