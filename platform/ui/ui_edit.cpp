// The edit control's messages (EM_*), single- and multi-line.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

namespace {

// The text of a multi-line edit is kept within its limit, counted as Windows
// counts it: each line break is two characters.
void insert_limited(ui_window_object* o, QPlainTextEdit* e, const QString& text)
{
    QString t = text;
    if (o->text_limit > 0) {
        QTextCursor cur = e->textCursor();
        const int breaks = e->document()->blockCount() - 1;
        const int len = e->document()->characterCount() - 1 + breaks - (cur.selectionEnd() - cur.selectionStart());
        const int room = std::max(0, o->text_limit - len);
        if (t.size() > room) {
            t.truncate(room);
            if (t.endsWith(QLatin1Char('\r'))) t.chop(1);
        }
    }
    e->insertPlainText(edit_lines(t));
}

} // namespace

LRESULT edit_proc(ui_window_object* o, QWidget* w, UINT msg, WPARAM wp, LPARAM l)
{
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* text = qobject_cast<QPlainTextEdit*>(w);
    const QSignalBlocker block(w);
    switch (msg) {
    case EM_SETSEL: {
        const int start = static_cast<int>(static_cast<intptr_t>(wp));
        const int end = static_cast<int>(l);
        if (line) {
            const int n = static_cast<int>(line->text().size());
            if (start < 0) {
                line->deselect();
                return 0;
            }
            const int e = (end < 0 || end > n) ? n : end;
            const int s = std::min(start, n);
            line->setSelection(s, e - s);
        } else if (text) {
            QTextCursor cur = text->textCursor();
            const int n = text->document()->characterCount() - 1;
            if (start < 0) {
                cur.clearSelection();
            } else {
                const int e = (end < 0 || end > n) ? n : end;
                cur.setPosition(std::min(start, n));
                cur.setPosition(e, QTextCursor::KeepAnchor);
            }
            text->setTextCursor(cur);
        }
        return 0;
    }
    case EM_GETSEL: {
        int s = 0, e = 0;
        if (line) {
            s = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            e = line->hasSelectedText() ? s + static_cast<int>(line->selectedText().size()) : s;
        } else if (text) {
            s = text->textCursor().selectionStart();
            e = text->textCursor().selectionEnd();
        }
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
    }
    case EM_REPLACESEL:
        if (line)
            line->insert(text_arg(l));
        else if (text)
            insert_limited(o, text, text_arg(l));
        return 0;
    case EM_SCROLLCARET:
        if (text) text->ensureCursorVisible();
        return TRUE;
    case EM_SETREADONLY:
        if (line)
            line->setReadOnly(wp != 0);
        else if (text)
            text->setReadOnly(wp != 0);
        return TRUE;
    case EM_LIMITTEXT:
        o->text_limit = static_cast<int>(wp);
        if (line) line->setMaxLength(wp ? static_cast<int>(wp) : 32767);
        return 0;
    case EM_GETLIMITTEXT:
        return o->text_limit;
    case EM_GETLINECOUNT:
        return text ? text->document()->blockCount() : 1;
    default:
        return 0;
    }
}

} // namespace ui_detail
