// The controls of a dialog template: one widget a control, placed in dialog
// units, with the user's actions turned into the controls' notifications.
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/ui_control_widgets.h"
#include "platform/ui/ui_window.h"

namespace ui_detail {

namespace {

bool takes_focus(ui_control_kind k)
{
    switch (k) {
    case ui_control_kind::edit:
    case ui_control_kind::combo_box:
    case ui_control_kind::list_box:
    case ui_control_kind::list_view:
    case ui_control_kind::push_button:
    case ui_control_kind::check_box:
    case ui_control_kind::radio_button:
        return true;
    default:
        return false;
    }
}

QWidget* make_static_text(const ui_control_template& c, QWidget* surface)
{
    auto* lab = new QLabel(display_text(c.text), surface);
    lab->setWordWrap(true);
    lab->setAlignment((c.style & 3) == SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                      : (c.style & 3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                  : Qt::AlignLeft | Qt::AlignTop);
    return lab;
}

QWidget* make_hyperlink(const ui_control_template& c, QWidget* surface)
{
    auto* lab = new QLabel(display_text(c.text), surface);
    lab->setOpenExternalLinks(true);
    lab->setTextFormat(Qt::AutoText);
    return lab;
}

QWidget* make_push_button(const ui_control_template& c, QWidget* surface)
{
    auto* b = new mnemonic_button<QPushButton>(surface);
    b->setText(qstr(c.text));
    b->setAutoDefault(false);
    if ((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) b->setDefault(true);
    return b;
}

QWidget* make_check_box(const ui_control_template& c, QWidget* surface)
{
    auto* b = new check_box_widget((c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX, surface);
    b->setText(qstr(c.text));
    return b;
}

QWidget* make_radio_button(const ui_control_template& c, int radio_group, QWidget* surface)
{
    auto* b = new radio_button_widget((c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON, radio_group, surface);
    b->setText(qstr(c.text));
    return b;
}

QWidget* make_edit(const ui_control_template& c, QWidget* surface)
{
    if (c.style & ES_MULTILINE) {
        auto* e = new text_edit_widget(EN_SETFOCUS, surface);
        e->setPlainText(qstr(c.text));
        e->setReadOnly(c.style & ES_READONLY);
        e->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        return e;
    }
    auto* e = new line_edit_widget(EN_SETFOCUS, surface);
    e->setText(qstr(c.text));
    e->setReadOnly(c.style & ES_READONLY);
    if (c.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    return e;
}

QWidget* make_combo_box(const ui_control_template& c, QWidget* surface)
{
    auto* cb = new combo_widget(surface);
    cb->setEditable((c.style & 3) == CBS_DROPDOWN);
    if (cb->lineEdit()) cb->setInsertPolicy(QComboBox::NoInsert);
    return cb;
}

QWidget* make_list_box(QWidget* surface)
{
    auto* lw = new list_box_widget(surface);
    lw->setSelectionMode(QAbstractItemView::SingleSelection);
    return lw;
}

QWidget* make_progress_bar(QWidget* surface)
{
    auto* p = new QProgressBar(surface);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

QWidget* make_picture(const ui_control_template& c, QWidget* surface)
{
    auto* lab = new QLabel(surface);
    auto img = c.kind == ui_control_kind::icon ? ui_find_icon(c.image) : ui_find_bitmap(c.image);
    if (img) lab->setPixmap(pixmap_of(*img));
    return lab;
}

QWidget* make_widget(const ui_control_template& c, int radio_group, QWidget* surface)
{
    switch (c.kind) {
    case ui_control_kind::static_text:
        return make_static_text(c, surface);
    case ui_control_kind::hyperlink:
        return make_hyperlink(c, surface);
    case ui_control_kind::group_box:
        return new QGroupBox(display_text(c.text), surface);
    case ui_control_kind::push_button:
        return make_push_button(c, surface);
    case ui_control_kind::check_box:
        return make_check_box(c, surface);
    case ui_control_kind::radio_button:
        return make_radio_button(c, radio_group, surface);
    case ui_control_kind::edit:
        return make_edit(c, surface);
    case ui_control_kind::combo_box:
        return make_combo_box(c, surface);
    case ui_control_kind::list_box:
        return make_list_box(surface);
    case ui_control_kind::progress_bar:
        return make_progress_bar(surface);
    case ui_control_kind::icon:
    case ui_control_kind::bitmap:
        return make_picture(c, surface);
    case ui_control_kind::list_view:
        return make_list_view(surface);
    }
    return nullptr;
}

void place(const ui_control_template& c, QWidget* w)
{
    int height = std::max(1, dlu_y(c.cy));
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // A drop-down's template height is its open list; the closed box is one line.
        const int closed = cb->sizeHint().height();
        const int row = std::max(1, QFontMetrics(cb->font()).height() + 2);
        cb->setMaxVisibleItems(std::max(1, (height - closed) / row));
        height = closed;
    }
    w->setGeometry(dlu_x(c.x), dlu_y(c.y), std::max(1, dlu_x(c.cx)), height);
    if (c.hidden) w->setVisible(false);
    if (c.disabled) w->setEnabled(false);
}

void on_clicked(QAbstractButton* b, HWND h)
{
    QObject::connect(b, &QAbstractButton::clicked, b, [h] { boundary([h] { notify_command(h, BN_CLICKED); }); });
}

// User actions become the notifications of the Windows controls.
void connect_notifications(ui_control_kind kind, QWidget* w, HWND h)
{
    switch (kind) {
    case ui_control_kind::push_button:
    case ui_control_kind::check_box:
    case ui_control_kind::radio_button:
        on_clicked(static_cast<QAbstractButton*>(w), h);
        break;
    case ui_control_kind::edit:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QObject::connect(e, &QLineEdit::textEdited, e, [h] { boundary([h] { notify_command(h, EN_CHANGE); }); });
        break;
    case ui_control_kind::combo_box: {
        auto* cb = static_cast<QComboBox*>(w);
        QObject::connect(cb, &QComboBox::activated, cb, [h] { boundary([h] { notify_command(h, CBN_SELCHANGE); }); });
        if (cb->lineEdit())
            QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb,
                             [h] { boundary([h] { notify_command(h, CBN_EDITCHANGE); }); });
        break;
    }
    case ui_control_kind::list_box: {
        auto* lw = static_cast<QListWidget*>(w);
        QObject::connect(lw, &QListWidget::itemDoubleClicked, lw,
                         [h] { boundary([h] { notify_command(h, LBN_DBLCLK); }); });
        QObject::connect(lw, &QListWidget::itemSelectionChanged, lw,
                         [h] { boundary([h] { notify_command(h, LBN_SELCHANGE); }); });
        break;
    }
    case ui_control_kind::list_view:
        connect_list_view(w, h);
        break;
    default:
        break;
    }
}

using built_control = std::pair<ui_control_kind, QWidget*>;

// A label's access key moves to the control after it, as the dialog manager does.
void give_labels_buddies(const std::vector<built_control>& built, const ui_dialog_template& t)
{
    for (size_t i = 0; i < built.size(); ++i) {
        auto* label = built[i].first == ui_control_kind::static_text ? qobject_cast<QLabel*>(built[i].second) : nullptr;
        if (!label) continue;
        for (size_t j = i + 1; j < built.size(); ++j) {
            if (!takes_focus(built[j].first)) continue;
            label->setBuddy(built[j].second);
            label->setText(label_text(label, t.controls[i].text));
            break;
        }
    }
}

} // namespace

void build_controls(HWND parent, QWidget* surface, const ui_dialog_template& t)
{
    std::vector<built_control> built;
    int radio_group = 0;
    bool after_radio = false;
    for (const ui_control_template& c : t.controls) {
        if (c.kind == ui_control_kind::radio_button && !after_radio) ++radio_group;
        after_radio = c.kind == ui_control_kind::radio_button;
        auto obj = std::make_unique<ui_window_object>();
        obj->kind = ui_window_kind::control;
        obj->control = c.kind;
        obj->id = c.id;
        obj->style = c.style;
        obj->parent = parent;
        obj->text = c.text;
        QWidget* w = make_widget(c, radio_group, surface);
        place(c, w);
        obj->widget = w;
        built.emplace_back(c.kind, w);
        HWND h = register_window(std::move(obj));
        connect_notifications(c.kind, w, h);
    }
    give_labels_buddies(built, t);
}

} // namespace ui_detail

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc)
{
    return (icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX)) ? TRUE : FALSE;
}
