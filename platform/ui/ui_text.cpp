// Texts between the framework and Qt: wide strings, and the '&' access-key
// marks of labels.
#include <QLabel>

#include "platform/ui/ui_window_object.h"

namespace ui_detail {

QString qstr(const std::wstring& s) { return QString::fromStdWString(s); }
std::wstring wstr(const QString& s) { return s.toStdWString(); }

QString display_text(const std::wstring& s)
{
    QString out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&') {
            if (i + 1 < s.size() && s[i + 1] == L'&') {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += QString::fromStdWString(std::wstring(1, s[i]));
    }
    return out;
}

QString label_text(const QLabel* label, const std::wstring& s)
{
    // With a buddy the '&' marks the access key, which the label underlines.
    return label && label->buddy() ? qstr(s) : display_text(s);
}

} // namespace ui_detail
