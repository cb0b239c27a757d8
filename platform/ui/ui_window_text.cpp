// Window texts: a control's text as its widget holds it, and the calls that
// set and read the text of any window.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

#include "platform/ui/ui_controls_internal.h"
#include "platform/ui/ui_window.h"

namespace ui_detail {

// A multi-line edit holds lines ended by "\r\n"; the widget keeps "\n" alone.
QString edit_lines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

std::wstring control_text(ui_window_object* o)
{
    QWidget* w = o->widget;
    if (!w) return o->text;
    switch (o->control) {
    case ui_control_kind::edit:
        if (auto* e = qobject_cast<QLineEdit*>(w)) return wstr(e->text());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            return wstr(e->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
        break;
    case ui_control_kind::combo_box:
        if (auto* c = qobject_cast<QComboBox*>(w)) return wstr(c->currentText());
        break;
    default:
        break;
    }
    return o->text;
}

void set_control_text(ui_window_object* o, const std::wstring& text)
{
    QWidget* w = o->widget;
    o->text = text;
    if (!w) return;
    switch (o->control) {
    case ui_control_kind::edit:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(qstr(text));
        else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            e->setPlainText(edit_lines(qstr(text)));
        break;
    case ui_control_kind::combo_box:
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable())
                c->setEditText(qstr(text));
            else
                c->setCurrentIndex(c->findText(qstr(text), Qt::MatchFixedString));
        }
        break;
    case ui_control_kind::static_text:
    case ui_control_kind::hyperlink:
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(label_text(l, text));
        break;
    case ui_control_kind::group_box:
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(display_text(text));
        break;
    case ui_control_kind::push_button:
    case ui_control_kind::check_box:
    case ui_control_kind::radio_button:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(qstr(text));
        break;
    default:
        if (w->isWindow()) w->setWindowTitle(qstr(text));
        break;
    }
}

LRESULT copy_out(const std::wstring& text, WPARAM count, LPARAM buffer)
{
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    if (!out || count == 0) return 0;
    const size_t n = std::min<size_t>(text.size(), count - 1);
    std::copy_n(text.data(), n, out);
    out[n] = L'\0';
    return static_cast<LRESULT>(n);
}

} // namespace ui_detail

using namespace ui_detail;

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    return IsWindow(hwnd)
               ? static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")))
               : FALSE;
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH)); }

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count)
{
    if (!buffer || count <= 0) return 0;
    buffer[0] = L'\0';
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buffer)));
}

std::wstring CWindow::GetWindowText() const
{
    std::wstring text;
    invoke([&] {
        ui_window_object* o = lookup(m_hWnd);
        if (!o) return;
        if (o->kind == ui_window_kind::control)
            text = control_text(o);
        else
            text = o->text;
    });
    return text;
}
