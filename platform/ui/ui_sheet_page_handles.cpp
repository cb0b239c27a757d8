// Property sheet page handles: the copies of the page records, alive until
// their sheet or DestroyPropertySheetPage frees them.
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/ui_property_sheet.h"
#include "platform/ui/ui_sheet_internal.h"

namespace {

std::mutex g_pages_mutex;
std::map<HPROPSHEETPAGE, std::unique_ptr<ui_sheet_page_object>>& page_handles()
{
    static std::map<HPROPSHEETPAGE, std::unique_ptr<ui_sheet_page_object>> m;
    return m;
}

} // namespace

namespace ui_detail::sheet {

bool live_page(HPROPSHEETPAGE p)
{
    std::lock_guard<std::mutex> lock(g_pages_mutex);
    return page_handles().count(p) != 0;
}

} // namespace ui_detail::sheet

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page)
{
    if (!page || page->dwSize < sizeof(PROPSHEETPAGEW)) return nullptr;
    auto obj = std::make_unique<ui_sheet_page_object>();
    obj->psp = *page;
    if (page->pszTitle) obj->title = page->pszTitle;
    if (page->pszHeaderTitle) obj->header_title = page->pszHeaderTitle;
    if (page->pszHeaderSubTitle) obj->header_subtitle = page->pszHeaderSubTitle;
    // The copy's texts point into the handle itself.
    obj->psp.pszTitle = obj->title.c_str();
    obj->psp.pszHeaderTitle = obj->header_title.c_str();
    obj->psp.pszHeaderSubTitle = obj->header_subtitle.c_str();
    HPROPSHEETPAGE h = obj.get();
    std::lock_guard<std::mutex> lock(g_pages_mutex);
    page_handles().emplace(h, std::move(obj));
    return h;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    std::unique_ptr<ui_sheet_page_object> gone;
    std::lock_guard<std::mutex> lock(g_pages_mutex);
    auto it = page_handles().find(page);
    if (it == page_handles().end()) return FALSE;
    gone = std::move(it->second);
    page_handles().erase(it);
    return TRUE;
}

ui_sheet_state::~ui_sheet_state()
{
    for (auto& e : pages) DestroyPropertySheetPage(e.handle);
}
