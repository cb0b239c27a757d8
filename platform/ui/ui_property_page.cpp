// The base of a property page: its record and its header texts.
#include "platform/ui/ui_module.h"
#include "platform/ui/ui_property_sheet.h"
#include "platform/ui/ui_window_object.h"

using namespace ui_detail;

ui_property_page::ui_property_page(int template_id)
{
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.hInstance = ui_instance();
    m_psp.pszTemplate = template_id;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
}

ui_property_page::~ui_property_page()
{
    try {
        invoke([this] {
            if (ui_window_object* o = lookup(m_hWnd)) {
                o->target = nullptr;
                o->wrapper = nullptr;
                destroy_window(m_hWnd, true);
            }
        });
    } catch (...) {}
    m_hWnd = nullptr;
}

void ui_property_page::SetHeaderTitle(const std::wstring& title)
{
    header_title_ = title;
    m_psp.pszHeaderTitle = header_title_.c_str();
    m_psp.dwFlags |= PSP_USEHEADERTITLE;
}

void ui_property_page::SetHeaderSubTitle(const std::wstring& subtitle)
{
    header_subtitle_ = subtitle;
    m_psp.pszHeaderSubTitle = header_subtitle_.c_str();
    m_psp.dwFlags |= PSP_USEHEADERSUBTITLE;
}
