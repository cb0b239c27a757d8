// The list box's messages (LB_*).
#include <QListWidget>

#include <algorithm>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

LRESULT list_proc(ui_window_object* o, QListWidget* lw, UINT msg, WPARAM w, LPARAM l)
{
    const QSignalBlocker block(lw);
    switch (msg) {
    case LB_ADDSTRING: {
        const QString t = text_arg(l);
        const int pos = (o->style & LBS_SORT) ? sorted_position(items_of(lw), t) : lw->count();
        lw->insertItem(pos, t);
        return pos;
    }
    case LB_INSERTSTRING: {
        int pos = static_cast<int>(static_cast<intptr_t>(w));
        if (pos < 0 || pos > lw->count()) pos = lw->count();
        lw->insertItem(pos, text_arg(l));
        return pos;
    }
    case LB_DELETESTRING: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= lw->count()) return LB_ERR;
        delete lw->takeItem(i);
        return lw->count();
    }
    case LB_RESETCONTENT:
        lw->clear();
        return 0;
    case LB_GETCOUNT:
        return lw->count();
    case LB_SETCURSEL: {
        const int i = static_cast<int>(static_cast<intptr_t>(w));
        if (i < 0 || i >= lw->count()) {
            lw->setCurrentRow(-1);
            lw->clearSelection();
            return i == -1 ? 0 : LB_ERR;
        }
        lw->setCurrentRow(i);
        return i;
    }
    case LB_GETCURSEL: {
        const auto sel = lw->selectedItems();
        return sel.isEmpty() ? LB_ERR : lw->row(sel.front());
    }
    case LB_GETTEXT: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= lw->count() || !l) return LB_ERR;
        const std::wstring t = wstr(lw->item(i)->text());
        auto* out = reinterpret_cast<wchar_t*>(l);
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = L'\0';
        return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
        const int i = static_cast<int>(w);
        if (i < 0 || i >= lw->count()) return LB_ERR;
        return static_cast<LRESULT>(wstr(lw->item(i)->text()).size());
    }
    case LB_FINDSTRINGEXACT:
        return find_entry(items_of(lw), w, l, true);
    case LB_FINDSTRING:
        return find_entry(items_of(lw), w, l, false);
    case LB_SELECTSTRING: {
        const int i = find_entry(items_of(lw), w, l, false);
        if (i >= 0) lw->setCurrentRow(i);
        return i;
    }
    case LB_SETHORIZONTALEXTENT:
        o->horizontal_extent = static_cast<int>(w);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return o->horizontal_extent;
    default:
        return 0;
    }
}

} // namespace ui_detail
