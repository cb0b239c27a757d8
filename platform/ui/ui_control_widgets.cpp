// The template controls' widgets: radio groups walked by Tab and the arrow
// keys, Enter in a list box, the drop-down's opening notice.
#include "platform/ui/ui_control_widgets.h"

#include <QApplication>

#include <algorithm>

namespace ui_detail {

void radio_button_widget::focusInEvent(QFocusEvent* e)
{
    QRadioButton::focusInEvent(e);
    const bool by_tab = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    if (!by_tab || skipping_ || isChecked()) return;
    for (radio_button_widget* m : members())
        if (m != this && m->isChecked() && m->isEnabled() && m->isVisible()) {
            m->setFocus(e->reason());
            return;
        }
}

bool radio_button_widget::focusNextPrevChild(bool next)
{
    // Past the other buttons of the group.
    skipping_ = true;
    bool moved = false;
    for (size_t guard = 0; guard <= members().size(); ++guard) {
        moved = QRadioButton::focusNextPrevChild(next);
        auto* r = dynamic_cast<radio_button_widget*>(QApplication::focusWidget());
        if (!moved || !r || r == this || r->parentWidget() != parentWidget() || r->group_ != group_) break;
    }
    skipping_ = false;
    // Entering the next group lands on its checked button.
    if (auto* r = dynamic_cast<radio_button_widget*>(QApplication::focusWidget()); r && r->group_ != group_) {
        QFocusEvent again(QEvent::FocusIn, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        r->focusInEvent(&again);
    }
    return moved;
}

void radio_button_widget::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const int step = (key == Qt::Key_Down || key == Qt::Key_Right) ? 1
                     : (key == Qt::Key_Up || key == Qt::Key_Left)  ? -1
                                                                   : 0;
    if (step == 0 || e->modifiers() != Qt::NoModifier) {
        QRadioButton::keyPressEvent(e);
        return;
    }
    const std::vector<radio_button_widget*> group = members();
    const auto self = std::find(group.begin(), group.end(), this);
    const int n = static_cast<int>(group.size());
    int at = static_cast<int>(self - group.begin());
    for (int k = 1; k < n; ++k) {
        radio_button_widget* m = group[static_cast<size_t>(((at + step * k) % n + n) % n)];
        if (!m->isEnabled() || !m->isVisible()) continue;
        m->setFocus(Qt::OtherFocusReason);
        m->click();
        break;
    }
    e->accept();
}

std::vector<radio_button_widget*> radio_button_widget::members() const
{
    std::vector<radio_button_widget*> out;
    if (!parentWidget()) return out;
    for (QObject* c : parentWidget()->children())
        if (auto* r = dynamic_cast<radio_button_widget*>(c); r && r->group_ == group_) out.push_back(r);
    return out;
}

void list_box_widget::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && e->modifiers() == Qt::NoModifier && currentItem()) {
        // The entry with the caret is the one Enter acts on.
        if (!currentItem()->isSelected()) setCurrentItem(currentItem(), QItemSelectionModel::ClearAndSelect);
        if (HWND h = handle_of(this)) boundary([h] { notify_command(h, LBN_DBLCLK); });
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

void combo_widget::showPopup()
{
    if (HWND h = handle_of(this)) boundary([h] { notify_command(h, CBN_DROPDOWN); });
    QComboBox::showPopup();
}

} // namespace ui_detail
