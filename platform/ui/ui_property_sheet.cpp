// The property sheet in wizard mode: its window with the page area, the
// header, the watermark and the buttons, run modal or modeless.
#include "platform/ui/ui_property_sheet.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/ui_module.h"
#include "platform/ui/ui_sheet_internal.h"

using namespace ui_detail;
using namespace ui_detail::sheet;

namespace {

class sheet_widget : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override { command(IDCANCEL); } // Escape
    void accept() override {}

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        command(IDCANCEL);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_F1) {
            if (HWND h = handle_of(this)) boundary([h] { dispatch(h, WM_HELP, 0, 0); });
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    void command(int id)
    {
        if (HWND h = handle_of(this))
            boundary([h, id] { dispatch(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); });
    }
};

// The header above the interior pages: title, subtitle and picture on the
// window colour, and the etched line under it.
void build_header(QWidget* area, const PROPSHEETHEADERW& psh, ui_sheet_state& st)
{
    auto* header = new QFrame(area);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(dlu_x(7), dlu_y(5), dlu_x(4), dlu_y(3));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(dlu_y(2));
    auto* title = new QLabel(header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* subtitle = new QLabel(header);
    subtitle->setIndent(dlu_x(8));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    hrow->addLayout(texts, 1);
    auto* header_bitmap = new QLabel(header);
    hrow->addWidget(header_bitmap, 0, Qt::AlignTop);
    if (auto img = ui_image_of(psh.hbmHeader); img && (psh.dwFlags & PSH_HEADER))
        header_bitmap->setPixmap(pixmap_of(*img));
    auto* header_line = new QFrame(area);
    header_line->setFrameShape(QFrame::HLine);
    header_line->setFrameShadow(QFrame::Sunken);

    st.header_frame = header;
    st.header_line = header_line;
    st.header_title = title;
    st.header_subtitle = subtitle;
    st.header_bitmap = header_bitmap;
}

// The sheet's column: the page area (with the watermark and the header) and
// the line above the buttons.
QVBoxLayout* build_frame(QDialog* d, const PROPSHEETHEADERW& psh, ui_sheet_state& st)
{
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->setSizeConstraint(QLayout::SetFixedSize);
    auto* area = new QWidget(d);
    area->setAutoFillBackground(true);
    v->addWidget(area);

    auto* watermark = new QLabel(area);
    watermark->setScaledContents(PSH_STRETCHWATERMARK & psh.dwFlags);
    if (auto img = ui_image_of(psh.hbmWatermark); img && (psh.dwFlags & PSH_WATERMARK))
        watermark->setPixmap(pixmap_of(*img));
    watermark->hide();

    build_header(area, psh, st);

    auto* line = new QFrame(d);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);

    st.area = area;
    st.watermark = watermark;
    return v;
}

void add_buttons(HWND h, QDialog* d, QVBoxLayout* v, const PROPSHEETHEADERW& psh, ui_sheet_state& s)
{
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(dlu_x(7), dlu_y(5), dlu_x(7), dlu_y(5));
    buttons->setSpacing(dlu_x(4));
    s.help = make_button(h, d, buttons, IDHELP, L"&Help");
    buttons->addStretch(1);
    s.back = make_button(h, d, buttons, ID_WIZBACK, L"< &Back");
    s.next = make_button(h, d, buttons, ID_WIZNEXT, L"&Next >");
    s.finish = make_button(h, d, buttons, ID_WIZFINISH, L"Finish");
    s.cancel = make_button(h, d, buttons, IDCANCEL, L"Cancel");
    v->addLayout(buttons);
    if (!(psh.dwFlags & PSH_HASHELP)) set_shown(s.help, false);
}

} // namespace

void sheet_store_result(ui_property_sheet* sheet, INT_PTR result) { sheet->m_result = result; }

// --- ui_property_sheet -----------------------------------------------------------------------

ui_property_sheet::ui_property_sheet(const std::wstring& caption, UINT start_page) : m_caption(caption)
{
    m_psh.dwFlags = PSH_WIZARD97 | PSH_NOAPPLYNOW;
    m_psh.hInstance = ui_instance();
    m_psh.nStartPage = start_page;
}

ui_property_sheet::~ui_property_sheet()
{
    try {
        invoke([this] {
            if (ui_window_object* o = lookup(m_hWnd)) {
                o->target = nullptr;
                o->wrapper = nullptr;
                if (o->sheet) o->sheet->owner = nullptr;
                destroy_window(m_hWnd, true);
            }
        });
    } catch (...) {}
    m_hWnd = nullptr;
    for (HPROPSHEETPAGE p : m_pages) DestroyPropertySheetPage(p);
}

BOOL ui_property_sheet::AddPage(HPROPSHEETPAGE page)
{
    if (!page) return FALSE;
    if (IsWindow()) return static_cast<BOOL>(SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page)));
    m_pages.push_back(page);
    return TRUE;
}

void ui_property_sheet::SetTitle(const std::wstring& caption)
{
    m_caption = caption;
    if (IsWindow()) SetWindowText(caption);
}

HWND ui_property_sheet::create_window(HWND owner, bool modal)
{
    if (m_pages.empty()) return nullptr;
    ui_window_object* owner_obj = lookup(owner);
    auto* d = new sheet_widget(owner_obj && owner_obj->widget ? owner_obj->widget->window() : nullptr);
    if (modal) d->setWindowModality(Qt::ApplicationModal);
    d->setWindowTitle(qstr(m_caption));

    auto st = std::make_unique<ui_sheet_state>();
    st->header = m_psh;
    st->caption = m_caption;
    st->owner = this;
    QVBoxLayout* v = build_frame(d, m_psh, *st);
    for (HPROPSHEETPAGE p : m_pages) st->pages.push_back(ui_sheet_page_entry{p, nullptr});
    m_pages.clear();

    auto obj = std::make_unique<ui_window_object>();
    obj->kind = ui_window_kind::sheet;
    obj->widget = d;
    obj->target = this;
    obj->wrapper = this;
    obj->text = m_caption;
    obj->modal = modal;
    obj->parent = nullptr;
    obj->sheet = std::move(st);
    HWND h = register_window(std::move(obj));
    m_hWnd = h;
    ui_sheet_state* s = state_of(h);
    layout_sheet(h);

    add_buttons(h, d, v, m_psh, *s);
    if (auto img = ui_image_of(m_psh.hIcon)) d->setWindowIcon(QIcon(pixmap_of(*img)));
    apply_buttons(*s);

    if (!activate(h, static_cast<int>(m_psh.nStartPage), +1)) {
        destroy_window(h, true);
        m_hWnd = nullptr;
        return nullptr;
    }
    return h;
}

INT_PTR ui_property_sheet::DoModal(HWND owner)
{
    INT_PTR result = -1;
    invoke([&] {
        HWND h = create_window(owner, true);
        ui_window_object* o = lookup(h);
        if (!o) return;
        if (!o->end_requested) {
            o->in_loop = true;
            push_modal(h);
            schedule_modal_handler(h);
            static_cast<QDialog*>(o->widget.data())->exec();
            pop_modal(h);
            o = lookup(h);
        }
        if (o) {
            o->in_loop = false;
            result = o->result;
            destroy_window(h, true);
        }
    });
    m_result = result;
    return result;
}

HWND ui_property_sheet::Create(HWND owner)
{
    HWND h = nullptr;
    invoke([&] {
        h = create_window(owner, false);
        if (ui_window_object* o = lookup(h)) o->widget->show();
    });
    return h;
}
