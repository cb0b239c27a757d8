// Inside the window framework: what the sources of the property sheet share
// (its page handles, buttons, layout and page activation).
#pragma once
#include "platform/ui/ui_window_object.h"

class QBoxLayout;
class QPushButton;

// Where a modeless sheet leaves its result for its object.
void sheet_store_result(ui_property_sheet* sheet, INT_PTR result);

namespace ui_detail::sheet {

// Whether the page handle is one CreatePropertySheetPageW made and nobody destroyed.
bool live_page(HPROPSHEETPAGE p);

// The sheet's buttons.
HWND make_button(HWND sheet, QWidget* parent, QBoxLayout* row, int id, const wchar_t* text);
void set_shown(HWND h, bool shown);
void set_enabled(HWND h, bool enabled);
QPushButton* button_of(HWND h);
// Shows and enables Back, Next and Finish as PSM_SETWIZBUTTONS asked.
void apply_buttons(ui_sheet_state& st);
// PSM_PRESSBUTTON: the button's command, when the user could press it.
void press(HWND sheet, int button);

// Exterior pages (Wizard97, no header) fill the sheet, with the watermark.
bool is_exterior(const ui_sheet_state& st, const PROPSHEETPAGEW& psp);
void layout_sheet(HWND sheet);

// The sheet's pages.
ui_sheet_state* state_of(HWND h);
LRESULT notify_page(HWND sheet, HWND page, UINT code);
int index_of_id(ui_sheet_state& st, LRESULT id);
void show_page(HWND sheet, int index);
bool activate(HWND sheet, int index, int direction);
HWND current_page(ui_sheet_state& st);

} // namespace ui_detail::sheet
