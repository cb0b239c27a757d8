// The property sheet's buttons: Help, Back, Next, Finish and Cancel.
#include <QBoxLayout>
#include <QPushButton>

#include "platform/ui/ui_sheet_internal.h"

namespace ui_detail::sheet {

namespace {

bool is_enabled(HWND h)
{
    ui_window_object* o = lookup(h);
    return o && o->widget && o->widget->isEnabled();
}

} // namespace

HWND make_button(HWND sheet, QWidget* parent, QBoxLayout* row, int id, const wchar_t* text)
{
    auto* b = new mnemonic_button<QPushButton>(parent);
    b->setText(qstr(text));
    b->setAutoDefault(false);
    // The sheet's buttons are 50 x 14 dialog units, as the system draws them.
    b->setMinimumSize(dlu_x(50), dlu_y(14));
    row->addWidget(b);
    auto obj = std::make_unique<ui_window_object>();
    obj->kind = ui_window_kind::control;
    obj->control = ui_control_kind::push_button;
    obj->id = id;
    obj->parent = sheet;
    obj->text = text;
    obj->widget = b;
    HWND h = register_window(std::move(obj));
    QObject::connect(b, &QPushButton::clicked, b, [h] { boundary([h] { notify_command(h, BN_CLICKED); }); });
    return h;
}

void set_shown(HWND h, bool shown)
{
    if (ui_window_object* o = lookup(h); o && o->widget) o->widget->setVisible(shown);
}

void set_enabled(HWND h, bool enabled)
{
    if (ui_window_object* o = lookup(h); o && o->widget) o->widget->setEnabled(enabled);
}

QPushButton* button_of(HWND h)
{
    ui_window_object* o = lookup(h);
    return o ? qobject_cast<QPushButton*>(o->widget.data()) : nullptr;
}

void apply_buttons(ui_sheet_state& st)
{
    const DWORD f = st.wizard_buttons;
    set_enabled(st.back, f & PSWIZB_BACK);
    set_enabled(st.next, f & PSWIZB_NEXT);
    const bool finish = f & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    set_shown(st.finish, finish);
    set_enabled(st.finish, f & PSWIZB_FINISH);
    set_shown(st.next, !finish);
    // Enter presses Next, or Finish on the last page.
    if (QPushButton* b = button_of(finish ? st.finish : st.next)) b->setDefault(true);
    if (QPushButton* b = button_of(finish ? st.next : st.finish)) b->setDefault(false);
}

void press(HWND sheet, int button)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    HWND b = nullptr;
    switch (button) {
    case PSBTN_BACK:
        b = st->back;
        break;
    case PSBTN_NEXT:
        b = st->next;
        break;
    case PSBTN_FINISH:
        b = st->finish;
        break;
    case PSBTN_CANCEL:
        b = st->cancel;
        break;
    case PSBTN_HELP:
        b = st->help;
        break;
    default:
        return;
    }
    // A button the user could not press does nothing.
    if (!is_enabled(b)) return;
    dispatch(sheet, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(b)), BN_CLICKED),
             reinterpret_cast<LPARAM>(b));
}

} // namespace ui_detail::sheet
