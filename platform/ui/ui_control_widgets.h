// Inside the window framework: the Qt widgets behind the template controls,
// where they differ from Qt's own (notifications, groups, keys).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <vector>

#include "platform/ui/ui_window_object.h"

namespace ui_detail {

// Check boxes and radio buttons the owner sets itself do not flip on a click.
class check_box_widget : public mnemonic_button<QCheckBox> {
public:
    check_box_widget(bool automatic, QWidget* parent) : mnemonic_button<QCheckBox>(parent), automatic_(automatic) {}

protected:
    void nextCheckState() override
    {
        if (automatic_) QCheckBox::nextCheckState();
    }

private:
    bool automatic_;
};

// Radio buttons that follow one another in a template form a group, as the
// dialog manager groups them: the group is one Tab stop (Tab reaches its checked
// button) and the arrow keys move through it, clicking the button reached.
class radio_button_widget : public mnemonic_button<QRadioButton> {
public:
    radio_button_widget(bool automatic, int group, QWidget* parent)
        : mnemonic_button<QRadioButton>(parent), automatic_(automatic), group_(group)
    {
        setAutoExclusive(automatic);
    }

protected:
    void nextCheckState() override
    {
        if (automatic_) QRadioButton::nextCheckState();
    }
    void focusInEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<radio_button_widget*> members() const;

    bool automatic_;
    int group_;
    static inline bool skipping_ = false; // user-interface thread only
};

// A list box answers Enter on its current entry as a double click: the
// keyboard's way to what a double click opens.
class list_box_widget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class combo_widget : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

template <class Base>
class focus_notifying : public Base {
public:
    focus_notifying(WORD code, QWidget* parent) : Base(parent), code_(code) {}

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        Base::focusInEvent(e);
        if (HWND h = handle_of(this)) boundary([h, c = code_] { notify_command(h, c); });
    }

private:
    WORD code_;
};

using line_edit_widget = focus_notifying<QLineEdit>;
using text_edit_widget = focus_notifying<QPlainTextEdit>;

} // namespace ui_detail
