// The property sheet's built-in processing: its buttons' commands, closing,
// and the PSM_* messages.
#include <QDialog>

#include "platform/ui/ui_sheet_internal.h"

namespace ui_detail {

using namespace sheet;

namespace {

void close_sheet(HWND sheet, INT_PTR result)
{
    ui_window_object* o = lookup(sheet);
    if (!o) return;
    o->result = result;
    o->end_requested = true;
    if (o->in_loop) {
        static_cast<QDialog*>(o->widget.data())->QDialog::done(0);
        return;
    }
    // A modeless sheet goes away at once.
    if (o->sheet && o->sheet->owner) sheet_store_result(o->sheet->owner, result);
    destroy_window(sheet, true);
}

void go(HWND sheet, int direction)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    HWND cur = current_page(*st);
    if (!cur) return;
    if (notify_page(sheet, cur, PSN_KILLACTIVE) != 0) return;
    const LRESULT r = notify_page(sheet, cur, direction > 0 ? PSN_WIZNEXT : PSN_WIZBACK);
    st = state_of(sheet);
    if (!st || r == -1) return;
    const int target = r == 0 ? st->current + direction : index_of_id(*st, r);
    if (target < 0) return;
    activate(sheet, target, direction);
}

void finish(HWND sheet)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    HWND cur = current_page(*st);
    if (cur && notify_page(sheet, cur, PSN_WIZFINISH) != 0) return;
    close_sheet(sheet, 1);
}

void cancel(HWND sheet)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    HWND cur = current_page(*st);
    if (cur && notify_page(sheet, cur, PSN_QUERYCANCEL) != 0) return;
    st = state_of(sheet);
    if (!st) return;
    for (auto& e : st->pages) {
        if (lookup(e.window)) notify_page(sheet, e.window, PSN_RESET);
    }
    close_sheet(sheet, 0);
}

void help(HWND sheet)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    if (HWND cur = current_page(*st)) notify_page(sheet, cur, PSN_HELP);
}

void command(HWND sheet, WORD id)
{
    switch (id) {
    case ID_WIZBACK:
        go(sheet, -1);
        break;
    case ID_WIZNEXT:
        go(sheet, +1);
        break;
    case ID_WIZFINISH:
        finish(sheet);
        break;
    case IDCANCEL:
        cancel(sheet);
        break;
    case IDHELP:
        help(sheet);
        break;
    default:
        break;
    }
}

// PSM_SETCURSEL (by index or page handle) and PSM_SETCURSELID.
LRESULT select_page(HWND h, ui_sheet_state* st, UINT msg, WPARAM w, LPARAM l)
{
    int index = -1;
    if (msg == PSM_SETCURSELID) {
        index = index_of_id(*st, l);
    } else if (l) {
        for (size_t i = 0; i < st->pages.size(); ++i)
            if (st->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(l)) index = static_cast<int>(i);
    } else {
        index = static_cast<int>(w);
    }
    if (index < 0 || index >= static_cast<int>(st->pages.size())) return FALSE;
    if (HWND cur = current_page(*st); cur && notify_page(h, cur, PSN_KILLACTIVE) != 0) return FALSE;
    return activate(h, index, +1) ? TRUE : FALSE;
}

// PSM_SETHEADERTITLEW and PSM_SETHEADERSUBTITLEW.
LRESULT set_header_text(HWND h, ui_sheet_state* st, UINT msg, WPARAM w, LPARAM l)
{
    const size_t i = static_cast<size_t>(w);
    if (i >= st->pages.size() || !live_page(st->pages[i].handle)) return 0;
    ui_sheet_page_object* p = st->pages[i].handle;
    const std::wstring text = l ? reinterpret_cast<const wchar_t*>(l) : L"";
    if (msg == PSM_SETHEADERTITLEW) {
        p->header_title = text;
        p->psp.pszHeaderTitle = p->header_title.c_str();
        p->psp.dwFlags |= PSP_USEHEADERTITLE;
    } else {
        p->header_subtitle = text;
        p->psp.pszHeaderSubTitle = p->header_subtitle.c_str();
        p->psp.dwFlags |= PSP_USEHEADERSUBTITLE;
    }
    if (static_cast<int>(i) == st->current) show_page(h, st->current);
    return 0;
}

} // namespace

void sheet_force_close(HWND sheet, INT_PTR result) { close_sheet(sheet, result); }

LRESULT sheet_proc(ui_window_object* o, HWND h, UINT msg, WPARAM w, LPARAM l)
{
    ui_sheet_state* st = o->sheet.get();
    if (!st) return 0;
    switch (msg) {
    case WM_COMMAND:
        command(h, LOWORD(w));
        return 0;
    case WM_HELP:
        help(h);
        return TRUE;
    case WM_CLOSE:
        cancel(h);
        return 0;
    case WM_SETTEXT:
        o->text = l ? reinterpret_cast<const wchar_t*>(l) : L"";
        if (o->widget) o->widget->setWindowTitle(qstr(o->text));
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETICON:
        return dialog_proc(o, h, msg, w, l);
    case PSM_SETWIZBUTTONS:
        st->wizard_buttons = static_cast<DWORD>(l);
        apply_buttons(*st);
        return 0;
    case PSM_ADDPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(l);
        if (!live_page(page)) return FALSE;
        st->pages.push_back(ui_sheet_page_entry{page, nullptr});
        layout_sheet(h);
        return TRUE;
    }
    case PSM_SETCURSEL:
    case PSM_SETCURSELID:
        return select_page(h, st, msg, w, l);
    case PSM_GETCURRENTPAGEHWND:
        return reinterpret_cast<LRESULT>(current_page(*st));
    case PSM_PRESSBUTTON:
        press(h, static_cast<int>(w));
        return 0;
    case PSM_SETTITLEW:
        return sheet_proc(o, h, WM_SETTEXT, 0, l);
    case PSM_IDTOINDEX:
        return index_of_id(*st, l);
    case PSM_INDEXTOID: {
        const size_t i = static_cast<size_t>(w);
        if (i >= st->pages.size() || !live_page(st->pages[i].handle)) return 0;
        return st->pages[i].handle->psp.pszTemplate;
    }
    case PSM_SETHEADERTITLEW:
    case PSM_SETHEADERSUBTITLEW:
        return set_header_text(h, st, msg, w, l);
    default:
        return 0;
    }
}

} // namespace ui_detail
