// The view manager's render sequences and per-step updates, without a device or a renderer.
#include "Engine/Camera_Provider.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Render/Render_Sequence.h"
#include "Render/Tridex_View.h"
#include "Scenery/Minidex.h"
#include "Scenery/Render_Controls.h"
#include "Views/View_Manager.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Checks how the view manager turns a view mode and the level and camera ids given to its slots
// into a render sequence, camera updates and fog windows. Levels and cameras are handed over by
// component id, not by pointer, so each takes a new id when it is made. Set_View_Mode decides what
// the sequence draws and which shown levels get fog, and Update_Active_Views then advances the
// cameras and sets the fog. Fixed_Camera stands at a chosen z and adds up the time it is given,
// which makes both effects easy to read back.
class Fixed_Camera final : public Camera_Provider {
public:
    explicit Fixed_Camera(float z) : m_z(z) { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    // Leaves in the most derived destructor, while the object is still a whole Fixed_Camera and
    // its overrides can be called.
    ~Fixed_Camera() override { Leave(); }
    // Adds up instead of overwriting, so a camera updated twice in one step of 0.5 would show 1.0.
    void Update_Time(float seconds) override { m_time += seconds; }
    void Get_Camera_Transform(Mtx44& out) const override
    {
        out = Mtx44::Identity();
        // Moves the camera along z only. A z of -50 is what the fog test later reads back as a
        // distance of 50.
        out.m[14] = m_z;
    }
    float Get_Field_Of_View() const override { return 0.35f; }
    float Get_Value() const override { return 0.0f; }
    float Get_Far() const override { return 1000.0f; }
    float Get_Near() const override { return 1.0f; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
    float m_time = 0.0f;

private:
    float m_z;
};

// The views a sequence draws, in order.
std::vector<const Tridex_View*> Drawn_Views(const View_Manager& views)
{
    std::vector<const Tridex_View*> drawn;
    // Entries without a view, such as those that bind a target, are skipped, so the result does
    // not depend on which targets exist.
    for (const Render_Entry& entry : views.Get_Render_Sequence()->Get_Entries())
        if (entry.view)
            drawn.push_back(entry.view.Get());
    return drawn;
}

class View_Manager_Test : public ::testing::Test {
protected:
    // Levels are held by pointer, so the returned reference stays valid when the vector grows and
    // a test can destroy one level by itself.
    Level& Add_Level()
    {
        m_levels.push_back(std::make_unique<Level>(Get_Component_Id_Registry().New_Id(),
                                                   AA_Box{{-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}}));
        return *m_levels.back();
    }
    Fixed_Camera& Add_Camera(float z)
    {
        m_cameras.push_back(std::make_unique<Fixed_Camera>(z));
        return *m_cameras.back();
    }

    std::vector<std::unique_ptr<Level>> m_levels;
    std::vector<std::unique_ptr<Fixed_Camera>> m_cameras;
    // Declared last, so it is destroyed first, while the levels and cameras it was given still
    // exist.
    View_Manager m_views;
};

TEST_F(View_Manager_Test, Game_Mode_Draws_The_Front_View_Then_The_Game_Views_In_Slot_Order_With_Their_Levels_And_Cameras)
{
    // Constructing the manager is enough to make it the one Get_View_Manager returns.
    EXPECT_EQ(Get_View_Manager(), &m_views);
    for (u32 i = 0; i < View_Manager::Game_View_Count; ++i) {
        Level& level = Add_Level();
        Fixed_Camera& camera = Add_Camera(-74.0f);
        m_views.Set_View_Camera(i, camera.Get_Id());
        m_views.Set_View_Level(i, level.Get_Id(), i == 2, i == 2);
    }
    m_views.Set_View_Mode(1);

    // The list covers all slots, so the menu views are expected after the game views in this mode
    // too.
    std::vector<const Tridex_View*> expected{m_views.Get_Front_View()};
    for (u32 i = 0; i < View_Manager::Slot_Count; ++i)
        expected.push_back(m_views.Get_View(i));
    EXPECT_EQ(Drawn_Views(m_views), expected);
    for (u32 i = 0; i < View_Manager::Game_View_Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_views.Get_View(i)->Get_Scene(), m_levels[i]->m_minidex.Get());
        EXPECT_EQ(m_views.Get_Game_View(i).m_provider_id, m_cameras[i]->Get_Id());
        // Only slot 2 was given its level with the flags set, so the other views must not count as
        // gameplay.
        EXPECT_EQ(m_views.Get_Game_View(i).m_gameplay, i == 2);
    }
    // The views follow their cameras: each camera advances once per step.
    m_views.Update_Active_Views(0.5f);
    for (const auto& camera : m_cameras)
        EXPECT_EQ(camera->m_time, 0.5f);
    // A level that goes away leaves its view without a scene.
    m_levels[3].reset();
    EXPECT_EQ(m_views.Get_View(3)->Get_Scene(), nullptr);
    // A step with one view's scene gone must still run through.
    m_views.Update_Active_Views(0.5f);
}

TEST_F(View_Manager_Test, Menu_Modes_Draw_Only_The_Menu_Views_And_Other_Modes_Draw_Nothing)
{
    std::vector<const Tridex_View*> menus;
    for (u32 i = View_Manager::First_Menu_View; i < View_Manager::Slot_Count; ++i)
        menus.push_back(m_views.Get_View(i));
    struct Case {
        s32 mode;
        bool draws_menus;
    };
    // Modes 3 and -1 are stored and read back like the others, but give an empty sequence.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.mode);
        m_views.Set_View_Mode(c.mode);
        EXPECT_EQ(m_views.Get_View_Mode(), c.mode);
        EXPECT_EQ(Drawn_Views(m_views), c.draws_menus ? menus : std::vector<const Tridex_View*>{});
        if (!c.draws_menus) {
            // Drawn_Views passes over entries without a view, so it alone would miss a left-over
            // target binding; the sequence must have no entries at all.
            const Vector<Render_Entry>& entries = m_views.Get_Render_Sequence()->Get_Entries();
            EXPECT_TRUE(entries.begin() == entries.end());
        }
    }
}

TEST_F(View_Manager_Test, Shown_Levels_Get_A_Fog_Window_From_The_Camera_Distance_Only_In_Their_Mode)
{
    Level& game = Add_Level();
    Level& menu = Add_Level();
    m_views.Set_View_Camera(0, Add_Camera(-50.0f).Get_Id());
    m_views.Set_View_Level(0, game.Get_Id(), true, true);
    m_views.Set_View_Camera(6, Add_Camera(-50.0f).Get_Id());
    m_views.Set_View_Level(6, menu.Get_Id(), false, false);
    // The 20 is the depth of the fog window: it is what separates the fog's end from its start
    // below.
    m_views.Set_Front_View_Scene(0, 20.0f);

    // Mode 0 updates nothing.
    m_views.Update_Active_Views(0.1f);
    EXPECT_FALSE(game.m_minidex->Get_Fog_Control()->Get_Fog_Settings().enabled);
    EXPECT_FALSE(menu.m_minidex->Get_Fog_Control()->Get_Fog_Settings().enabled);

    m_views.Set_View_Mode(1);
    m_views.Update_Active_Views(0.1f);
    const Fog_Settings& fog = game.m_minidex->Get_Fog_Control()->Get_Fog_Settings();
    EXPECT_TRUE(fog.enabled);
    EXPECT_TRUE(fog.linear);
    // The camera stands at z -50, so the fog starts at 50 and ends at 50 + 20 = 70.
    EXPECT_EQ(fog.start, 50.0f);
    EXPECT_EQ(fog.end, 70.0f);
    // The menu level has a camera at the same distance, so only the mode can be what keeps its fog
    // off.
    EXPECT_FALSE(menu.m_minidex->Get_Fog_Control()->Get_Fog_Settings().enabled);

    m_views.Set_View_Mode(2);
    m_views.Update_Active_Views(0.1f);
    EXPECT_TRUE(menu.m_minidex->Get_Fog_Control()->Get_Fog_Settings().enabled);
}

} // namespace
