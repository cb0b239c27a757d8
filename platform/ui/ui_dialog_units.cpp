// Dialog units: template coordinates in pixels of the desktop's font.
#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

#include "platform/ui/ui_window_object.h"

namespace ui_detail {

namespace {

// Dialog units follow the dialog font, as on Windows: a horizontal unit is a
// quarter of the average letter width, a vertical one an eighth of the line
// height. Templates laid out for the classic 8-point font (6 x 13 pixels)
// then keep their texts whole in whatever font the desktop gives.
struct dialog_base_units {
    int x = 6;
    int y = 13;
};

dialog_base_units base_units()
{
    // Kept for the last font asked about: the desktop's font may change between
    // dialogs (a larger font makes every dialog larger, not its texts cut).
    static QString key; // user-interface thread only
    static dialog_base_units units;
    if (!QApplication::instance()) return dialog_base_units{};
    const QFont font = QApplication::font();
    if (font.key() != key) {
        key = font.key();
        units = dialog_base_units{};
        const QFontMetrics fm(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        units.x = std::max(units.x, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
        units.y = std::max(units.y, fm.height());
    }
    return units;
}

} // namespace

int dlu_x(int x) { return x * base_units().x / 4; }
int dlu_y(int y) { return y * base_units().y / 8; }

} // namespace ui_detail
