// The bullet hit flash's scene from the sample world's own description: packed, loaded on the
// recording device and instanced in a level; a hit shows a blend mesh on the hit's side, tinted
// and faded by the flash, and hidden again when the flash is over.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Bullet_Hit_Flash.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Level.h"
#include "Scenery/Blend_Object_Impl.h"
#include "Scenery/View_Setup.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

using namespace Mesh_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;

namespace {

// An unset TESSERY_DATA_DIR fails the test but the read still goes on, in the current directory. A
// file that cannot be opened gives an empty string rather than an error, so callers have to check
// for that, as SetUp does.
std::string Read_Data_File(const std::string& name)
{
    const char* dir = std::getenv("TESSERY_DATA_DIR");
    EXPECT_NE(nullptr, dir);
    std::ifstream in(std::string(dir ? dir : ".") + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture is itself the flash's scene source: tests pass `this` to Bullet_Hit_Flash, which
// then gets its stream, its level and its scene through the overrides below.
class Bullet_Hit_Flash_Scene_Test : public Stream_Test::Scratch_Dir_Test, public Protoscene_Source {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        ASSERT_EQ(D3D_OK, m_device.Create());
        const std::string flash = Read_Data_File("hit_flash.txt");
        ASSERT_FALSE(flash.empty());
        // The manifest comes first and names two entries for the same weapon, the scene and its
        // pulse; the data file's text is appended behind it, so one packed result holds both.
        const std::string description = "manifest word1=7\n  entry 0 \"weapons.bullet_shield\" hit_flash_scene\n"
                                        "  entry 10 \"weapons.bullet_shield\" hit_flash_pulse\n" +
                                        flash;
        ASSERT_TRUE(JQZ_Packer::Pack_Description(description, ".", m_packed, {std::getenv("TESSERY_DATA_DIR")}))
            << m_packed.m_error;
        Write(m_packed.m_file);
        m_loader = std::make_unique<Stream_Loader>();
        // The loader has to be filled before the stream is built on it, and Ready is asked by name
        // so that a shader that fails to compile stops the test here instead of showing up later
        // as an empty draw.
        ASSERT_TRUE(m_loader->Load(m_packed));
        ASSERT_TRUE(m_loader->Ready("hit_flash_shader")) << "the flash's effect compiles";
        m_stream = std::make_unique<Loader_Scene_Stream>(*m_loader, m_packed);
        m_level = std::make_unique<Level>(Get_Component_Id_Registry().New_Id(), AA_Box{{-100, -100, -100}, {100, 100, 100}});
    }
    void TearDown() override
    {
        // The order matters: the flash takes its scenes out of the level when it goes, so the
        // level must still exist. The stream holds on to the loader and is dropped before it, and
        // the device is released only when nothing loaded is left.
        m_flash.reset();
        m_level.reset();
        m_stream.reset();
        m_loader.reset();
        m_device.Release();
        Scratch_Dir_Test::TearDown();
    }

    Scene_Stream* Get_Scene_Stream() override { return m_stream.get(); }
    Level* Get_Gameplay_Level() override { return m_level.get(); }
    void Find_Scene(Resource_Handle& out, u32 name_id, bool global) override
    {
        // The handle is cleared first, so a non-global lookup, another name or m_has_scene being
        // false all leave it empty, which is how a missing scene is reported.
        out.Reset();
        if (global && name_id == JQZ_Core_Dec_2005::Generate_MiniMD5("weapons.bullet_shield") && m_has_scene)
            JQZ_Streamer_Nov_2004::Get_Typed_Block(m_loader->Get_Streamer(), out, m_loader->Id("hit_flash_scene"),
                                                   Block_Tag("SCNE"));
    }

    /// The blend mesh of flash i (null when it has none).
    Blend_Object_Impl* Arc(u32 i) const
    {
        // Only the first node is looked at, and the cast also gives null when that node is not a
        // blend mesh.
        const Hit_Flash_Instance& f = m_flash->Get_Flash(i);
        return f.node_count > 0 ? dynamic_cast<Blend_Object_Impl*>(f.nodes[0].Get()) : nullptr;
    }
    /// What the flash's blend mesh hands the renderer this frame.
    std::vector<Tridex_Object*> Drawn(u32 i)
    {
        // An empty result means either a hidden mesh or no mesh at all, so a test that wants to
        // prove "hidden" checks Arc(i) for null first.
        Collect collect;
        if (Blend_Object_Impl* arc = Arc(i))
            arc->Submit(m_view, collect);
        return collect.objects;
    }
    /// One frame of the player at (x, y): the flash, then the level's graph.
    void Frame(float dt, float x, float y)
    {
        // The flash goes before the level so that the graph's update already works with the
        // position and fade set for this frame.
        m_flash->Set_Position(x, y);
        m_flash->Update(dt);
        m_level->Update(dt);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Test_Device::Recording_Device m_device;
    JQZ_Packer::Pack_Result m_packed;
    std::unique_ptr<Stream_Loader> m_loader;
    std::unique_ptr<Loader_Scene_Stream> m_stream;
    std::unique_ptr<Level> m_level;
    std::unique_ptr<Bullet_Hit_Flash> m_flash;
    // Find_Scene reads this while the flash is being constructed, so a test has to change it
    // before creating the flash.
    bool m_has_scene = true;
    const View_Setup m_view{Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f};
};

} // namespace

TEST_F(Bullet_Hit_Flash_Scene_Test, A_Hit_Shows_A_Tinted_Arc_On_Its_Side_Until_The_Flash_Is_Over)
{
    // Counted before the flash places its scenes, to compare with the count after it is destroyed.
    const u32 placed_before = m_level->m_root->Get_Component_Count();
    m_flash = std::make_unique<Bullet_Hit_Flash>(this);
    for (u32 i = 0; i < Bullet_Hit_Flash::max_flashes; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, Arc(i)) << "every flash has its arc";
        ASSERT_EQ(1u, Arc(i)->Get_Meshes().size());
        EXPECT_TRUE(Drawn(i).empty()) << "no flash before a hit";
    }
    // The first colour set is taken without a fade, so the full 0, 0.6, 1 can be expected from the
    // first frame on.
    m_flash->Set_Color(0.0f, 0.6f, 1.0f);
    m_flash->Set_Position(3.0f, 2.0f);

    struct Side {
        const char* name;
        Vec2 hit;         ///< from the player at (3, 2)
        float centre_dx;  ///< the sign of the arc's centre from the player
    };
    const Side sides[] = {{"right", {5.0f, 2.0f}, 1.0f}, {"left", {1.0f, 2.0f}, -1.0f}};
    for (u32 i = 0; i < std::size(sides); ++i) {
        SCOPED_TRACE(sides[i].name);
        // The index names both the side and the flash: the right hit takes flash 0, and the left
        // one, half a turn away and with flash 0 still active, takes flash 1 instead of refreshing
        // it.
        m_flash->Trigger(sides[i].hit);
        Frame(0.05f, 3.0f, 2.0f);
        const std::vector<Tridex_Object*> drawn = Drawn(i);
        ASSERT_EQ(1u, drawn.size());
        ASSERT_NE(nullptr, drawn[0]->m_first_color);
        // Halfway into its fade-in, in the player's flow colour.
        const float want[4] = {0.0f, 0.6f, 1.0f, 0.5f};
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(drawn[0]->m_first_color[c], want[c], 1e-5f) << c;
        Vec3 centre;
        Arc(i)->Get_Center(centre);
        // The sign folds both sides into one check: the right arc's centre must lie beyond x =
        // 3.5, the left one's below x = 2.5.
        EXPECT_GT((centre.x - 3.0f) * sides[i].centre_dx, 0.5f) << "on the hit's side";
        EXPECT_NEAR(centre.y, 2.0f, 0.3f);
    }

    // The fades end within 0.7 s: both arcs are hidden again.
    for (int step = 0; step < 20; ++step)
        Frame(0.05f, 3.0f, 2.0f);
    // The twenty frames add 1 s, so even the left flash, triggered a frame later, is well past its
    // end.
    EXPECT_TRUE(Drawn(0).empty());
    EXPECT_TRUE(Drawn(1).empty());

    // Destroyed by hand while the level is still alive, so that its component count can be read
    // afterwards.
    m_flash.reset();
    EXPECT_EQ(placed_before, m_level->m_root->Get_Component_Count()) << "the scenes left the level";
}

TEST_F(Bullet_Hit_Flash_Scene_Test, Without_The_Scene_The_Flashes_Still_Fade_And_Draw_Nothing)
{
    m_has_scene = false;
    m_flash = std::make_unique<Bullet_Hit_Flash>(this);
    EXPECT_TRUE(m_log->Contains("no hit flash scene"));
    m_flash->Trigger({5.0f, 2.0f});
    Frame(0.05f, 3.0f, 2.0f);
    // The fade runs on the flash's own state and does not depend on nodes: the flash is active
    // although it has no mesh to show.
    EXPECT_TRUE(m_flash->Get_Flash(0).Is_Active());
    EXPECT_EQ(nullptr, Arc(0));
}
