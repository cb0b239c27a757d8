// The property sheet's pages: made on first activation, asked before they are
// shown, shown with their header texts and Tab order.
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/ui_sheet_internal.h"

namespace ui_detail::sheet {

namespace {

// Tab goes through the page's controls in template order, then Back, Next,
// Finish, Cancel and Help.
void chain_tab_order(ui_sheet_state& st, ui_window_object* page)
{
    std::vector<QWidget*> chain;
    for (HWND c : page->children)
        if (ui_window_object* co = lookup(c); co && co->widget && co->kind == ui_window_kind::control)
            chain.push_back(co->widget);
    for (HWND b : {st.back, st.next, st.finish, st.cancel, st.help})
        if (ui_window_object* bo = lookup(b); bo && bo->widget) chain.push_back(bo->widget);
    for (size_t i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// The page's first control that Tab would reach; the default button when it has none.
void focus_first_field(ui_sheet_state& st, ui_window_object* page)
{
    for (HWND c : page->children) {
        ui_window_object* co = lookup(c);
        if (!co || !co->widget || co->kind != ui_window_kind::control) continue;
        QWidget* w = co->widget;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->isHidden()) continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
    for (HWND b : {st.next, st.finish})
        if (QPushButton* pb = button_of(b); pb && pb->isVisible() && pb->isEnabled()) {
            pb->setFocus(Qt::TabFocusReason);
            return;
        }
}

// The page's window, made on its first activation.
HWND page_window(HWND sheet, int index)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st || index < 0 || index >= static_cast<int>(st->pages.size())) return nullptr;
    ui_sheet_page_entry& e = st->pages[static_cast<size_t>(index)];
    if (lookup(e.window)) return e.window;
    if (!live_page(e.handle)) return nullptr;
    const PROPSHEETPAGEW& psp = e.handle->psp;
    auto t = ui_find_dialog(psp.pszTemplate);
    if (!t || !st->area) return nullptr;
    auto* w = new QWidget(st->area);
    w->hide();
    auto* page = reinterpret_cast<ui_property_page*>(psp.lParam);
    auto obj = std::make_unique<ui_window_object>();
    obj->kind = ui_window_kind::page;
    obj->id = psp.pszTemplate;
    obj->widget = w;
    obj->parent = sheet;
    obj->target = page;
    obj->wrapper = page;
    obj->text = t->caption;
    HWND h = register_window(std::move(obj));
    if (page) page->m_hWnd = h;
    e.window = h;
    build_controls(h, w, *t);
    layout_sheet(sheet);
    dispatch(h, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&e.handle->psp));
    return lookup(h) ? h : nullptr;
}

} // namespace

ui_sheet_state* state_of(HWND h)
{
    ui_window_object* o = lookup(h);
    return (o && o->sheet) ? o->sheet.get() : nullptr;
}

LRESULT notify_page(HWND sheet, HWND page, UINT code)
{
    if (!lookup(page)) return 0;
    PSHNOTIFY n;
    n.hdr.hwndFrom = sheet;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    return dispatch(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

int index_of_id(ui_sheet_state& st, LRESULT id)
{
    for (size_t i = 0; i < st.pages.size(); ++i) {
        if (live_page(st.pages[i].handle) && st.pages[i].handle->psp.pszTemplate == id) return static_cast<int>(i);
    }
    return -1;
}

void show_page(HWND sheet, int index)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return;
    ui_sheet_page_entry& e = st->pages[static_cast<size_t>(index)];
    ui_window_object* po = lookup(e.window);
    if (!po || !po->widget || !st->area) return;
    st->current = index;
    for (const ui_sheet_page_entry& other : st->pages) {
        ui_window_object* oo = lookup(other.window);
        if (oo && oo->widget && oo != po) oo->widget->hide();
    }
    const PROPSHEETPAGEW& psp = e.handle->psp;
    const bool wizard97 = st->header.dwFlags & PSH_WIZARD97;
    const bool exterior = is_exterior(*st, psp);
    const bool hide_header = !wizard97 || exterior;
    if (st->header_frame) st->header_frame->setVisible(!hide_header);
    if (st->header_line) st->header_line->setVisible(!hide_header);
    // An exterior page is drawn on the window colour with the watermark at its
    // left, where its own template leaves room for it.
    st->area->setBackgroundRole(exterior ? QPalette::Base : QPalette::Window);
    if (st->watermark) st->watermark->setVisible(exterior && !st->watermark->pixmap().isNull());
    po->widget->show();
    po->widget->raise();
    chain_tab_order(*st, po);
    if (st->header_title)
        st->header_title->setText((psp.dwFlags & PSP_USEHEADERTITLE) ? qstr(e.handle->header_title) : QString());
    if (st->header_subtitle)
        st->header_subtitle->setText((psp.dwFlags & PSP_USEHEADERSUBTITLE) ? qstr(e.handle->header_subtitle)
                                                                           : QString());
    set_enabled(st->help, psp.dwFlags & PSP_HASHELP);
    focus_first_field(*st, po);
}

// Activates the page at `index`; a page that refuses (-1) passes on in the
// direction of travel, a page that answers a dialog id passes on to that page.
bool activate(HWND sheet, int index, int direction)
{
    ui_sheet_state* st = state_of(sheet);
    if (!st) return false;
    for (size_t guard = 0; guard <= st->pages.size() * 2 + 1; ++guard) {
        st = state_of(sheet);
        if (!st || index < 0 || index >= static_cast<int>(st->pages.size())) return false;
        HWND page = page_window(sheet, index);
        if (!page) {
            index += direction;
            continue;
        }
        const LRESULT r = notify_page(sheet, page, PSN_SETACTIVE);
        st = state_of(sheet);
        if (!st) return false;
        if (r == 0) {
            show_page(sheet, index);
            return true;
        }
        if (r == -1) {
            index += direction;
            continue;
        }
        index = index_of_id(*st, r);
    }
    return false;
}

HWND current_page(ui_sheet_state& st)
{
    if (st.current < 0 || st.current >= static_cast<int>(st.pages.size())) return nullptr;
    HWND h = st.pages[static_cast<size_t>(st.current)].window;
    return lookup(h) ? h : nullptr;
}

} // namespace ui_detail::sheet
