// Messages: delivery to a window's target and then its built-in processing,
// the notifications controls send their parent, and the sending calls.
#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

namespace ui_detail {

LRESULT dispatch(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    ui_window_object* o = lookup(h);
    if (!o) return 0;
    if (o->target) {
        LRESULT r = 0;
        if (o->target->ProcessWindowMessage(h, msg, w, l, r)) return r;
        o = lookup(h); // the handler may have destroyed the window
        if (!o) return 0;
    }
    switch (o->kind) {
    case ui_window_kind::control:
        return control_proc(o, h, msg, w, l);
    case ui_window_kind::sheet:
        return sheet_proc(o, h, msg, w, l);
    case ui_window_kind::dialog:
    case ui_window_kind::page:
        return dialog_proc(o, h, msg, w, l);
    }
    return 0;
}

void notify_command(HWND control, WORD code)
{
    ui_window_object* o = lookup(control);
    if (!o || !o->parent) return;
    dispatch(o->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(o->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT notify_parent(HWND control, NMHDR* hdr)
{
    ui_window_object* o = lookup(control);
    if (!o || !o->parent) return 0;
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(o->id);
    return dispatch(o->parent, WM_NOTIFY, static_cast<WPARAM>(o->id), reinterpret_cast<LPARAM>(hdr));
}

} // namespace ui_detail

using namespace ui_detail;

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    LRESULT r = 0;
    invoke([&] { r = dispatch(hwnd, msg, wparam, lparam); });
    return r;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (!IsWindow(hwnd)) return FALSE;
    post([=] { dispatch(hwnd, msg, wparam, lparam); });
    return TRUE;
}
