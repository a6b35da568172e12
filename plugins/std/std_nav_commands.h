#pragma once
// The handlers of the commands that move the view to a place: favourites,
// the latitude/longitude jump, the address search.
class wxWindow;

namespace kwin {
class CCmdUI;
}

namespace std_plugin {
class CStdModule;

namespace nav {
// The frame the dialogs belong to; null without one.
wxWindow* owner_window(const CStdModule& m);
void add_favorite(CStdModule& m, unsigned id);
void edit_favorite(CStdModule& m, unsigned id);
void favorite_item(CStdModule& m, unsigned id);
void update_favorite_item(CStdModule& m, kwin::CCmdUI& ui);
void choose_favorite(CStdModule& m, unsigned id);
void latlon_jump(CStdModule& m, unsigned id);
void search_address(CStdModule& m, unsigned id);
void update_search_address(CStdModule& m, kwin::CCmdUI& ui);
void search_route(CStdModule& m, unsigned id);
void update_search_route(CStdModule& m, kwin::CCmdUI& ui);
void route_option(CStdModule& m, unsigned id);
void update_route_option(CStdModule& m, kwin::CCmdUI& ui);
void clear_route(CStdModule& m, unsigned id);
void update_clear_route(CStdModule& m, kwin::CCmdUI& ui);
}  // namespace nav

}  // namespace std_plugin
