// View_Manager: no views are registered until a level shows one.
#include "Views/View_Manager.h"

namespace {
View_Manager* g_view_manager = nullptr;
} // namespace

View_Manager::View_Manager() { g_view_manager = this; }

View_Manager::~View_Manager()
{
    if (g_view_manager == this)
        g_view_manager = nullptr;
}

void View_Manager::Update_Menu_Levels(float) {}
void View_Manager::Update_Active_Views(float) {}
void View_Manager::Update_Menu_Levels_Post(float) {}
void View_Manager::Update_Game_Levels(float) {}
void View_Manager::Update_Game_Levels_Post(float) {}

View_Manager* Get_View_Manager() { return g_view_manager; }
