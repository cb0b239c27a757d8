// A dialog's controls by id: finding them, their texts and checks, and
// messages sent to them.
#include "platform/ui/ui_window.h"
#include "platform/ui/ui_window_object.h"

using namespace ui_detail;

HWND GetDlgItem(HWND dialog, int id)
{
    HWND found = nullptr;
    invoke([&] {
        ui_window_object* o = lookup(dialog);
        if (!o) return;
        for (HWND c : o->children) {
            ui_window_object* co = lookup(c);
            if (co && co->id == id && co->kind == ui_window_kind::control) {
                found = c;
                return;
            }
        }
    });
    return found;
}

int GetDlgCtrlID(HWND hwnd)
{
    int id = 0;
    invoke([&] {
        if (ui_window_object* o = lookup(hwnd)) id = o->id;
    });
    return id;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int count)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && count > 0) buffer[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(c, buffer, count));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    BOOL ok = FALSE;
    for (int id = first; id <= last; ++id) {
        if (CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED)) ok = TRUE;
    }
    return ok;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, msg, wparam, lparam) : 0;
}

std::wstring CWindow::GetDlgItemText(int id, int max_chars) const
{
    HWND c = ::GetDlgItem(m_hWnd, id);
    std::wstring text = CWindow(c).GetWindowText();
    if (max_chars >= 0 && text.size() > static_cast<size_t>(max_chars)) text.resize(static_cast<size_t>(max_chars));
    return text;
}
