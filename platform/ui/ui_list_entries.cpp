// The entries of list and combo boxes: sorted insertion and the searches by text.
#include <QComboBox>
#include <QListWidget>

#include "platform/ui/ui_controls_internal.h"

namespace ui_detail {

// Where a sorted list puts a new entry: after every entry that does not sort after it.
int sorted_position(const QStringList& items, const QString& text)
{
    int pos = 0;
    while (pos < items.size() && QString::compare(items[pos], text, Qt::CaseInsensitive) <= 0) ++pos;
    return pos;
}

QStringList items_of(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

QStringList items_of(QListWidget* lw)
{
    QStringList l;
    for (int i = 0; i < lw->count(); ++i) l << lw->item(i)->text();
    return l;
}

// The first entry after `start` (wrapping) that equals (exact) or begins with `text`,
// without regard to letter case; -1 when none.
int find_entry(const QStringList& items, WPARAM start, LPARAM text, bool exact)
{
    if (!text || items.isEmpty()) return -1;
    const QString t = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(text));
    const int n = static_cast<int>(items.size());
    const int first =
        (static_cast<intptr_t>(start) < 0 || static_cast<int>(start) >= n) ? 0 : static_cast<int>(start) + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const bool match = exact ? QString::compare(items[i], t, Qt::CaseInsensitive) == 0
                                 : items[i].startsWith(t, Qt::CaseInsensitive);
        if (match) return i;
    }
    return -1;
}

QString text_arg(LPARAM l) { return l ? QString::fromWCharArray(reinterpret_cast<const wchar_t*>(l)) : QString(); }

} // namespace ui_detail
