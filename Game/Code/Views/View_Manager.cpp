// View_Manager: no views are registered until a level shows one.
#include "Views/View_Manager.h"

#include "Render/Mesh_Batch.h"

namespace {
View_Manager* g_view_manager = nullptr;
} // namespace

View_Manager::View_Manager() : m_mesh_batches(JQZ_Ombrelite_Jul_2007::Create_Mesh_Batch_Manager(0))
{
    g_view_manager = this;
}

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

void View_Manager::Set_View_Camera(JQZ_ORVO::u32 view, JQZ_ORVO::u32 provider_id)
{
    if (view < Game_View_Count)
        m_views[view].m_provider_id = provider_id;
}

void View_Manager::Set_View_Level(JQZ_ORVO::u32 view, JQZ_ORVO::u32 level_id, bool gameplay, bool)
{
    if (view < Game_View_Count) {
        m_views[view].m_level_id = level_id;
        m_views[view].m_gameplay = gameplay;
    }
}

void View_Manager::Set_Front_View_Scene(JQZ_ORVO::u32 level_id, float depth)
{
    m_front_level_id = level_id;
    m_front_depth = depth;
}

void View_Manager::Set_View_Mode(JQZ_ORVO::s32 mode) { m_view_mode = mode; }

JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* View_Manager::Get_Mesh_Batch_Manager() const { return m_mesh_batches.Get(); }

View_Manager* Get_View_Manager() { return g_view_manager; }
