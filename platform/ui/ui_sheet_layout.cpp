// The property sheet's layout: one size for every page, the header and the watermark.
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>

#include <algorithm>

#include "platform/ui/ui_sheet_internal.h"

namespace ui_detail::sheet {

bool is_exterior(const ui_sheet_state& st, const PROPSHEETPAGEW& psp)
{
    return (st.header.dwFlags & PSH_WIZARD97) && (psp.dwFlags & PSP_HIDEHEADER);
}

namespace {

// Where the sheet puts its parts: one size for every page (the largest), the
// header above the interior pages, the watermark at the left of exterior ones.
struct sheet_geometry {
    int width = 0, height = 0;
    int header_height = 0;
    QRect interior;
    int watermark_width = 0;
};

sheet_geometry measure(const ui_sheet_state& st)
{
    int iw = 0, ih = 0, ew = 0, eh = 0;
    for (const ui_sheet_page_entry& e : st.pages) {
        if (!live_page(e.handle)) continue;
        auto t = ui_find_dialog(e.handle->psp.pszTemplate);
        if (!t) continue;
        if (is_exterior(st, e.handle->psp)) {
            ew = std::max(ew, dlu_x(t->cx));
            eh = std::max(eh, dlu_y(t->cy));
        } else {
            iw = std::max(iw, dlu_x(t->cx));
            ih = std::max(ih, dlu_y(t->cy));
        }
    }
    sheet_geometry g;
    if (st.header.dwFlags & PSH_WIZARD97) {
        QFont bold = st.header_title ? st.header_title->font() : QFont();
        const QFontMetrics title(bold);
        const QFontMetrics sub(st.header_subtitle ? st.header_subtitle->font() : QFont());
        g.header_height = dlu_y(5) + title.height() + dlu_y(2) + sub.height() + dlu_y(5);
        if (st.header_bitmap && !st.header_bitmap->pixmap().isNull())
            g.header_height = std::max(g.header_height, st.header_bitmap->pixmap().height() + 2 * dlu_y(3));
        g.header_height += 2; // the etched line under it
    }
    const int mx = dlu_x(4), my = dlu_y(4);
    g.interior = QRect(mx, g.header_height + my, iw, ih);
    g.width = std::max(ew, iw + 2 * mx);
    g.height = std::max(eh, ih > 0 ? g.interior.bottom() + 1 + my : 0);
    if (st.watermark && !st.watermark->pixmap().isNull()) {
        // The picture is drawn for the classic 6-pixel dialog unit; it grows with the font.
        g.watermark_width = st.watermark->pixmap().width() * dlu_x(4) / 6;
    }
    return g;
}

} // namespace

void layout_sheet(HWND sheet)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st || !st->area) return;
    const sheet_geometry g = measure(*st);
    st->area->setFixedSize(g.width, g.height);
    if (st->header_frame) st->header_frame->setGeometry(0, 0, g.width, std::max(0, g.header_height - 2));
    if (st->header_line) st->header_line->setGeometry(0, std::max(0, g.header_height - 2), g.width, 2);
    if (st->watermark) st->watermark->setGeometry(0, 0, g.watermark_width, g.height);
    for (const ui_sheet_page_entry& e : st->pages) {
        ui_window_object* po = lookup(e.window);
        if (!po || !po->widget || !live_page(e.handle)) continue;
        if (is_exterior(*st, e.handle->psp))
            po->widget->setGeometry(0, 0, g.width, g.height);
        else
            po->widget->setGeometry(g.interior);
    }
}

} // namespace ui_detail::sheet
