// The combo box's messages (CB_*).
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

LRESULT combo_proc(ui_window_object* o, QComboBox* c, UINT msg, WPARAM w, LPARAM l)
{
    const QSignalBlocker block(c);
    switch (msg) {
    case CB_ADDSTRING: {
        const QString t = text_arg(l);
        const int pos = (o->style & CBS_SORT) ? sorted_position(items_of(c), t) : c->count();
        const QString keep = c->isEditable() ? c->currentText() : QString();
        c->insertItem(pos, t);
        if (c->isEditable()) c->setEditText(keep);
        return pos;
    }
    case CB_INSERTSTRING: {
        int pos = static_cast<int>(static_cast<intptr_t>(w));
        if (pos < 0 || pos > c->count()) pos = c->count();
        const QString keep = c->isEditable() ? c->currentText() : QString();
        c->insertItem(pos, text_arg(l));
        if (c->isEditable()) c->setEditText(keep);
        return pos;
    }
    case CB_DELETESTRING: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= c->count()) return CB_ERR;
        c->removeItem(i);
        return c->count();
    }
    case CB_RESETCONTENT:
        c->clear();
        if (c->isEditable()) c->setEditText(QString());
        return 0;
    case CB_GETCOUNT:
        return c->count();
    case CB_GETCURSEL: {
        const int i = c->currentIndex();
        if (i < 0) return CB_ERR;
        // Typing into the edit field leaves no entry selected.
        if (c->isEditable() && c->currentText() != c->itemText(i)) return CB_ERR;
        return i;
    }
    case CB_SETCURSEL: {
        const int i = static_cast<int>(static_cast<intptr_t>(w));
        if (i < 0 || i >= c->count()) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
            return CB_ERR;
        }
        c->setCurrentIndex(i);
        return i;
    }
    case CB_GETLBTEXT: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= c->count() || !l) return CB_ERR;
        const std::wstring t = wstr(c->itemText(i));
        auto* out = reinterpret_cast<wchar_t*>(l);
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = L'\0';
        return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= c->count()) return CB_ERR;
        return static_cast<LRESULT>(wstr(c->itemText(i)).size());
    }
    case CB_FINDSTRINGEXACT:
        return find_entry(items_of(c), w, l, true);
    case CB_FINDSTRING:
        return find_entry(items_of(c), w, l, false);
    case CB_SELECTSTRING: {
        const int i = find_entry(items_of(c), w, l, false);
        if (i >= 0) c->setCurrentIndex(i);
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (w)
            c->showPopup();
        else
            c->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->view() && c->view()->isVisible() ? TRUE : FALSE;
    case CB_LIMITTEXT:
        o->text_limit = static_cast<int>(w);
        if (c->lineEdit()) c->lineEdit()->setMaxLength(w ? static_cast<int>(w) : 32767);
        return TRUE;
    default:
        return 0;
    }
}

} // namespace ui_detail
