// Inside the window framework: what the sources of the template controls'
// built-in processing share.
#pragma once
#include <QString>
#include <QStringList>

#include <string>

#include "platform/ui/ui_window_object.h"

class QComboBox;
class QListWidget;
class QWidget;

namespace ui_detail {

// A control's text as WM_GETTEXT answers it, and WM_SETTEXT's change of it.
std::wstring control_text(ui_window_object* o);
void set_control_text(ui_window_object* o, const std::wstring& text);
// Copies at most count - 1 characters and a NUL into the buffer; answers the characters copied.
LRESULT copy_out(const std::wstring& text, WPARAM count, LPARAM buffer);
// A multi-line edit's text with the widget's line breaks ("\n" for "\r\n").
QString edit_lines(QString text);

// The entries of list and combo boxes.
QString text_arg(LPARAM l);
int sorted_position(const QStringList& items, const QString& text);
QStringList items_of(QComboBox* c);
QStringList items_of(QListWidget* lw);
int find_entry(const QStringList& items, WPARAM start, LPARAM text, bool exact);

// The messages of each control class.
LRESULT combo_proc(ui_window_object* o, QComboBox* c, UINT msg, WPARAM w, LPARAM l);
LRESULT list_proc(ui_window_object* o, QListWidget* lw, UINT msg, WPARAM w, LPARAM l);
LRESULT edit_proc(ui_window_object* o, QWidget* w, UINT msg, WPARAM wp, LPARAM l);

} // namespace ui_detail
