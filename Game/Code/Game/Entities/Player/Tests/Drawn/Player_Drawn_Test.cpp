// What the renderer is handed for a player: the sample world's own figures (the hero, its swords,
// the co-op markers, the revive ring and the flow barrier's ring) packed, loaded on the recording device
// and instanced in a level, with players stepped over a floor. A mesh counts as drawn when its node
// is not hidden; where it is drawn is its node's world matrix, and its colours are what its objects
// read.
#include "../Player_Test_Support.h"

#include "Figure_Writer.h"
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/MiniMD5.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Engine/Level.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Atk_Handler.h"
#include "Game/Entities/Player/Player_Swords.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "System/Game_Resources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Mesh_Test;
using namespace Attack_Params;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Vec2;

namespace {

// The two strings serve different lookups. The name is hashed and matched when a player asks for a
// scene; the figure gives both the description file and the block label.
// "weapons.main_weapon_light" is read from sword_light.fig and found as the block
// sword_light_scene.
struct Drawn_Scene {
    const char* name;   ///< the global scene's name
    const char* figure; ///< its description under Characters/
};

// SetUp packs from this table and Find_Scene searches it, so one line here both builds a scene and
// makes it findable. A scene that isn't listed comes back as an empty handle.
const Drawn_Scene Drawn_Scenes[] = {
    {"characters.main_hero", "main_hero"},
    {"weapons.main_weapon_neutral", "sword_neutral"},
    {"weapons.main_weapon_light", "sword_light"},
    {"weapons.main_weapon_dark", "sword_dark"},
    {"weapons.main_weapon_coop_light", "sword_coop_light"},
    {"weapons.main_weapon_coop_dark", "sword_coop_dark"},
    {"weapons.main_weapon_markofgod_light", "sword_markofgod_light"},
    {"weapons.main_weapon_markofgod_dark", "sword_markofgod_dark"},
    {"characters.main_hero_pointer", "main_hero_pointer"},
    {"level_objects.flow_barrier", "flow_barrier"},
    {"characters.coop_glow", "coop_glow"},
    {"characters.coop_resurrect", "coop_resurrect"},
};

// The levels' vertex-colour material the figures draw with, and the quads' shared indices.
const char* const Drawn_Shared_Blocks = R"(
block level_shader SHDR
  u32 3
  size text text_end
  u32 0 0
  pointer text
  u32 7
  label text
  file Level_Mesh.fx
  label text_end
block level_material "MAT "
  zero 36
  link level_shader
  u32 0 0
  zero 8
  u8 0
  zero 3
block quad_indices IDAT
  u16 0 1 2 2 1 3  4 5 6 6 5 7  8 9 10 10 9 11  12 13 14 14 13 15
)";

// Turns a figure's description into packer text. A missing file or a refused description is
// recorded as a test failure with the figure's name, and whatever text there is gets returned.
std::string Drawn_Figure_Text(const char* figure)
{
    const char* dir = std::getenv("TESSERY_DATA_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/Characters/" + figure + ".fig");
    EXPECT_TRUE(in.good()) << figure;
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text, error;
    EXPECT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << figure << ": " << error;
    return text;
}

/// The drawn state of each mesh node of a scene instance.
struct Drawn_Meshes {
    // Counts matching nodes whether hidden or not, so count minus shown is the number hidden.
    // Tests check count as well, since a scene without meshes would also report nothing shown.
    u32 count = 0;
    u32 shown = 0;
};

// With mesh_id 0 the whole scene is counted, otherwise the entries whose id equals it; callers
// pass the MiniMD5 of the mesh's name. Entries that hold no node of the expected class are left
// out of both numbers.
Drawn_Meshes Drawn_Of(const Protoscene_Helper& scene, u32 mesh_id = 0)
{
    Drawn_Meshes d;
    const Proto_Mesh_Set& set = scene.Get_Mesh_Data();
    for (u32 i = 0; i < set.Get_Count(); ++i) {
        const Proto_Mesh_Entry& e = set.Get_Entry(i);
        if (mesh_id != 0 && e.m_mesh_id != mesh_id)
            continue;
        auto* node = dynamic_cast<Tridex_Mesh_Node_Impl_ST*>(e.m_mesh.Get());
        if (node == nullptr)
            continue;
        ++d.count;
        d.shown += node->Is_Hidden() ? 0 : 1;
    }
    return d;
}

/// The world matrix of a scene's first mesh node, and the colours its objects read.
const Tridex_Mesh_Node_Impl_ST* First_Node(const Protoscene_Helper& scene)
{
    // Goes by the order of the mesh set and returns null when no entry holds such a node. The node
    // belongs to the scene, so the pointer must not outlive it.
    const Proto_Mesh_Set& set = scene.Get_Mesh_Data();
    for (u32 i = 0; i < set.Get_Count(); ++i)
        if (auto* node = dynamic_cast<Tridex_Mesh_Node_Impl_ST*>(set.Get_Entry(i).m_mesh.Get()))
            return node;
    return nullptr;
}

// The fixture is itself the source of scenes for the player level: players that are spawned call
// back into it for the stream, the level and each scene by id. Everything those calls hand out
// must exist before a spawn and outlast the players.
class Player_Drawn_Test : public Player_Test::Player_Fixture, public Protoscene_Source {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        // Remembered before the switch to the scratch folder, because the files below are written
        // and looked up relative to the current directory.
        m_old_dir = std::filesystem::current_path();
        m_dir = Testing::Make_Scratch_Folder("tessery_player_drawn_");
        ASSERT_FALSE(m_dir.empty());
        std::filesystem::current_path(m_dir);
        ASSERT_EQ(D3D_OK, m_device.Create());
        // The manifest lists each global name against its block, for example entry 0
        // "characters.coop_glow" coop_glow_scene. The shared blocks follow once for all figures,
        // then the text of each figure.
        std::string description = "manifest word1=7\n";
        for (const Drawn_Scene& s : Drawn_Scenes)
            description += std::string("  entry 0 \"") + s.name + "\" " + s.figure + "_scene\n";
        description += Drawn_Shared_Blocks;
        for (const Drawn_Scene& s : Drawn_Scenes)
            description += Drawn_Figure_Text(s.figure);
        ASSERT_TRUE(JQZ_Packer::Pack_Description(description, ".", m_packed, {std::getenv("TESSERY_DATA_DIR")}))
            << m_packed.m_error;
        // Binary mode keeps the packed bytes unchanged, and the file is closed by hand so that
        // they are written out before the loader is made.
        std::ofstream file("stream.dat", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(m_packed.m_file.data()), static_cast<std::streamsize>(m_packed.m_file.size()));
        file.close();
        m_loader = std::make_unique<Stream_Loader>();
        ASSERT_TRUE(m_loader->Load(m_packed));
        ASSERT_TRUE(m_loader->Ready("level_shader")) << "the material's effect compiles";
        // Built on the loader and the packed result, both members of the fixture, so TearDown
        // drops the stream before the loader.
        m_stream = std::make_unique<Loader_Scene_Stream>(*m_loader, m_packed);
        m_level = std::make_unique<Level>(Get_Component_Id_Registry().New_Id(), AA_Box{{-100, -100, -100}, {100, 100, 100}});
        // Set last, so that a player can't ask for a scene before the stream and the level are
        // there.
        m_player_level.protoscenes = this;
    }
    void TearDown() override
    {
        // Undoes SetUp from the top down: players hold scene instances in the level, and these
        // rest on the stream, the loader and the device in turn. Releasing a lower one first would
        // leave the upper ones with dead resources.
        m_players.reset();
        m_player_level.protoscenes = nullptr;
        m_level.reset();
        m_stream.reset();
        m_loader.reset();
        m_device.Release();
        Player_Fixture::TearDown();
        // The old directory comes back before the folder is removed, because Windows doesn't
        // delete a directory that is some process's current one.
        std::filesystem::current_path(m_old_dir);
        Testing::Remove_Tree(m_dir);
    }

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override { return m_stream.get(); }
    Level* Get_Gameplay_Level() override { return m_level.get(); }
    // The handle is emptied first, so an unknown id leaves it empty instead of keeping an earlier
    // scene. Ids are compared as the MiniMD5 of the listed names.
    void Find_Scene(Resource_Handle& out, u32 name_id, bool) override
    {
        out.Reset();
        for (const Drawn_Scene& s : Drawn_Scenes)
            if (Generate_MiniMD5(s.name) == name_id)
                JQZ_Streamer_Nov_2004::Get_Typed_Block(m_loader->Get_Streamer(), out,
                                                       m_loader->Id(std::string(s.figure) + "_scene"), Block_Tag("SCNE"));
    }
    /// Steps the players and the level's graph.
    void Frames(int n)
    {
        // The players step first and the level's graph after them, so world matrices read after a
        // frame reflect that frame's step. Tests that need the player's step without the graph's
        // update call Run directly.
        for (int i = 0; i < n; ++i) {
            Run(1);
            m_level->Update(Player_Test::Step);
        }
    }

    std::filesystem::path m_old_dir;
    std::filesystem::path m_dir;
    Test_Device::Recording_Device m_device;
    JQZ_Packer::Pack_Result m_packed;
    std::unique_ptr<Stream_Loader> m_loader;
    std::unique_ptr<Loader_Scene_Stream> m_stream;
    std::unique_ptr<Level> m_level;
};

} // namespace

// Looks at all the swords at rest, during a swing and after it. The swing is started directly on
// the player, without ability or input.
TEST_F(Player_Drawn_Test, The_Swung_Sword_Is_Drawn_On_The_Blade_Bone_And_Only_While_Swung)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    Frames(20);
    for (u32 i = 0; i < Player_Swords::sword_cnt; ++i) {
        SCOPED_TRACE(i);
        const Drawn_Meshes d = Drawn_Of(p.Get_Swords().Get_Sword(i));
        // Two hidden meshes must be there before zero shown means anything; an empty scene would
        // pass the next check too.
        ASSERT_EQ(2u, d.count) << "every sword scene is instanced: blade and guard";
        EXPECT_EQ(0u, d.shown) << "no blade at rest";
    }
    p.Start_Attack(attack_slash_1, atk_mode_none);
    Frames(4);
    // Read after the attack has started, since the sword to look for is the one in use during the
    // swing.
    const u32 active = p.Get_Swords().Get_Active();
    const Protoscene_Helper& sword = p.Get_Swords().Get_Sword(active);
    EXPECT_EQ(2u, Drawn_Of(sword).shown);
    for (u32 i = 0; i < Player_Swords::sword_cnt; ++i)
        if (i != active) {
            EXPECT_EQ(0u, Drawn_Of(p.Get_Swords().Get_Sword(i)).shown) << i;
        }
    // The blade's hilt sits in the hero's hand, within reach of its middle, and glows: its add colour
    // is brightened.
    const Tridex_Mesh_Node_Impl_ST* blade = First_Node(sword);
    ASSERT_NE(nullptr, blade);
    // Elements 12 and 13 are the translation in x and y. The blade may lie up to one unit from a
    // point one unit above the hero's position.
    const Mtx44& m = blade->Get_World_Matrix();
    EXPECT_NEAR(m.m[12], p.Get_Position().x, 1.0f);
    EXPECT_NEAR(m.m[13], p.Get_Position().y + 1.0f, 1.0f);
    ASSERT_GT(blade->Get_Object_Count(), 0u);
    const float* add = blade->Get_Object(0)->m_second_color;
    ASSERT_NE(nullptr, add);
    EXPECT_GT(add[0], 0.1f) << "the swing's glow";
    p.Stop_Attack();
    Frames(1);
    EXPECT_EQ(0u, Drawn_Of(sword).shown) << "put away";
}

// The rate is read straight after the scale is set, with no step between, so the change has to
// reach both figures' scripts at once.
TEST_F(Player_Drawn_Test, The_Figures_Animate_At_The_Players_Time_Scale)
{
    struct Row {
        float scale;
        // Scales 0 and -3 both end at 0.01, while 0.1, 1 and 2 pass through unchanged.
        float rate; ///< the figures' animation rate that follows
    };
    // Slow motion slows the figures too; the scale never drops below 0.01, nor does their rate.
    const Row rows[] = {{0.1f, 0.1f}, {1.0f, 1.0f}, {0.0f, 0.01f}, {-3.0f, 0.01f}, {2.0f, 2.0f}};
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scale);
        m_players->Set_Time_Scale(r.scale);
        for (u32 i = 0; i < 2; ++i) {
            ASSERT_TRUE(Player(i).Has_Anim_Script());
            EXPECT_FLOAT_EQ(r.rate, Player(i).Get_Proto()->Get_Anim_Script()->Get_Time_Scale()) << "player " << i;
        }
    }
    // Players made while the game runs slowly take the rate at once.
    m_players->Set_Time_Scale(0.25f);
    // The new player is made after the scale was set and is checked without a further step, so its
    // script must take the rate while it is being created.
    Spawn({0.0f, 0.0f});
    EXPECT_FLOAT_EQ(0.25f, Player(0).Get_Proto()->Get_Anim_Script()->Get_Time_Scale());
}

// Goes through both players and three flows, and looks at the whole set of six emblem meshes each
// time, so an emblem left over from the row before is caught as well.
TEST_F(Player_Drawn_Test, The_Figure_Shows_The_Emblem_Of_Its_Player_And_Flow)
{
    struct Row {
        u32 player;
        JQZ_ORVO::s32 flow;
        const char* mesh;
    };
    const Row rows[] = {
        {0, Flow_Align::NEUTRAL, "characters.main_hero"},
        {0, Flow_Align::LIGHT, "characters.main_hero_light"},
        {0, Flow_Align::DARK, "characters.main_hero_dark"},
        {1, Flow_Align::NEUTRAL, "characters.main_hero_coop"},
        {1, Flow_Align::LIGHT, "characters.main_hero_coop_light"},
        {1, Flow_Align::DARK, "characters.main_hero_coop_dark"},
    };
    // The same six names as in the rows but in another order; they are matched by name, so the
    // order doesn't matter.
    const char* const meshes[] = {"characters.main_hero",      "characters.main_hero_dark",
                                  "characters.main_hero_light", "characters.main_hero_coop",
                                  "characters.main_hero_coop_dark", "characters.main_hero_coop_light"};
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    Frames(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mesh);
        Player_Actor& p = Player(row.player);
        p.Set_Player_Flow(row.flow);
        Frames(1);
        ASSERT_NE(nullptr, p.Get_Proto());
        // The first set is an emblem each; the second a look of its own (emblem, tunic and head band).
        u32 hidden = 0;
        for (const char* mesh : meshes) {
            const Drawn_Meshes d = Drawn_Of(*p.Get_Proto(), Generate_MiniMD5(mesh));
            const bool second_set = std::string(mesh).find("_coop") != std::string::npos;
            // The six meshes have 3 times 1 plus 3 times 3, or 12 nodes. A row for the first
            // player shows 1 and hides 11; a row for the second shows 3 and hides 9.
            ASSERT_EQ(second_set ? 3u : 1u, d.count) << mesh;
            EXPECT_EQ(d.shown, std::string(mesh) == row.mesh ? d.count : 0u) << mesh;
            hidden += d.count - d.shown;
        }
        // The rest of the figure (body, head, hands) is drawn whatever the flow.
        const Drawn_Meshes all = Drawn_Of(*p.Get_Proto());
        // The emblems not chosen are the only hidden nodes allowed in the figure: any other hidden
        // part would make this sum come out short.
        EXPECT_EQ(all.shown, all.count - hidden);
    }
    // A flashback gives the first player the second set.
    Player(0).Set_Player_Flow(Flow_Align::NEUTRAL);
    // No frame is run after this call, so the meshes have to be switched within it.
    Player(0).Set_Flashback_Mesh(true);
    EXPECT_EQ(3u, Drawn_Of(*Player(0).Get_Proto(), Generate_MiniMD5("characters.main_hero_coop")).shown);
    EXPECT_EQ(0u, Drawn_Of(*Player(0).Get_Proto(), Generate_MiniMD5("characters.main_hero")).shown);
}

// Element 14 of the root transform is the depth. The two asserts on who is local come first,
// because the depths are expected by that role.
TEST_F(Player_Drawn_Test, The_Partner_Is_Drawn_One_Unit_Behind_The_Local_Player)
{
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    Frames(2);
    ASSERT_TRUE(Player(0).Is_Local_Player());
    ASSERT_FALSE(Player(1).Is_Local_Player());
    EXPECT_FLOAT_EQ(Player(0).Get_Proto()->Get_Root_Transform().m[14], 0.0f) << "the local player in front";
    EXPECT_FLOAT_EQ(Player(1).Get_Proto()->Get_Root_Transform().m[14], 1.0f) << "its partner at depth 1";
}

// Follows one pair of players through near, far and barrier. The marker is expected on the first
// player's side and the ring on the second's, and the opposite one is checked to stay hidden.
TEST_F(Player_Drawn_Test, The_Partner_Marker_And_The_Barrier_Ring_Are_Drawn_Where_They_Belong)
{
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    Player(0).Teleport({0.0f, 0.0f}, true);
    Player(1).Teleport({3.5f, 0.0f}, true);
    // Teleporting alone doesn't redraw anything; these frames let the marker follow the new
    // distance and the graph place its nodes.
    Frames(3);
    const Protoscene_Helper* marker = Player(0).Get_Partner_Marker();
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(2u, Drawn_Of(*marker).shown) << "the partner is near: the chevron shows";
    const Tridex_Mesh_Node_Impl_ST* chevron = First_Node(*marker);
    ASSERT_NE(nullptr, chevron);
    EXPECT_NEAR(chevron->Get_World_Matrix().m[13], Player(0).Get_Position().y + 2.0f, 0.3f) << "two units above";
    const float* tint = chevron->Get_Object(0)->m_first_color;
    ASSERT_NE(nullptr, tint);
    // The fourth component is the opacity, read from the colour that the mesh object points to.
    // The tolerance leaves room for the players shifting slightly from where they were put.
    EXPECT_NEAR(tint[3], 0.5f, 0.05f) << "half faded at 3.5 units";
    EXPECT_EQ(0u, Drawn_Of(*Player(1).Get_Partner_Marker()).shown);

    Player(1).Teleport({8.0f, 0.0f}, true);
    Frames(2);
    // The marker pointer taken earlier is used again: moving away hides the meshes but keeps the
    // scene instance.
    EXPECT_EQ(0u, Drawn_Of(*marker).shown) << "gone beyond five units";

    // The barrier's ring: around the partner only, sixteen segments at ten tenths of the radius.
    m_players->Enable_Flow_Barrier(true);
    Frames(1);
    EXPECT_EQ(0u, Drawn_Of(*Player(0).Get_Barrier_Ring()).shown);
    const Drawn_Meshes ring = Drawn_Of(*Player(1).Get_Barrier_Ring());
    EXPECT_EQ(16u, ring.count);
    EXPECT_EQ(16u, ring.shown);
    // The ring's segments lie at radius 10 in its scene: centred on the partner and scaled by a tenth
    // of the barrier's radius, they lie where the partner's flow powers stop.
    const Mtx44 ring_at = Player(1).Get_Barrier_Ring()->Get_Root_Transform();
    EXPECT_NEAR(ring_at.m[12], Player(1).Get_Position().x, 0.01f);
    EXPECT_NEAR(ring_at.m[13], Player(1).Get_Position().y, 0.01f);
    // The scale in x and y must equal the radius divided by 10. A radius of 5, for instance, would
    // need 0.5, which puts segments lying at 10 at a distance of 5.
    EXPECT_NEAR(10.0f * ring_at.m[0], g_coop_flow_disable_radius, 0.01f);
    EXPECT_NEAR(10.0f * ring_at.m[5], g_coop_flow_disable_radius, 0.01f);
    m_players->Enable_Flow_Barrier(false);
    // Checked without another frame, so switching the barrier off has to hide the ring
    // immediately, whereas the ring is looked for one frame after switching it on.
    EXPECT_EQ(0u, Drawn_Of(*Player(1).Get_Barrier_Ring()).shown);
}

// The two markers work in opposite cases: the diamond shows for the local player while both stand,
// the ring for the partner once it has fallen.
TEST_F(Player_Drawn_Test, The_Coop_Marker_Rides_The_Local_Hero_And_The_Revive_Ring_Grows_Round_The_Fallen)
{
    Add_Floor();
    Spawn({0.0f, 0.0f}, true);
    Player(1).Teleport({6.0f, 0.0f}, true);
    Frames(10);
    const Protoscene_Helper* glow = Player(0).Get_Coop_Marker();
    ASSERT_NE(nullptr, glow);
    EXPECT_EQ(2u, Drawn_Of(*glow).shown) << "the gold diamond over the local hero";
    EXPECT_EQ(0u, Drawn_Of(*Player(1).Get_Coop_Marker()).shown);
    const Mtx44 glow_at = glow->Get_Root_Transform();
    // The diamond follows the figure's animation, so x gets half a unit of play, and the height is
    // only required to be above the player's position.
    EXPECT_NEAR(glow_at.m[12], Player(0).Get_Position().x, 0.5f);
    EXPECT_GT(glow_at.m[13], Player(0).Get_Position().y) << "on the figure's spine";

    const Protoscene_Helper* ring = Player(1).Get_Revive_Indicator();
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(0u, Drawn_Of(*ring).shown) << "no ring round a standing partner";
    Damage_Info lethal = Default_Damage_Info();
    lethal.m_damage = 10.0f;
    lethal.m_damage_type = 8 | 0x40;
    Player(1).Post_Damage(lethal);
    // No step is run between the damage and this check, so the player must already have died when
    // Post_Damage returns.
    ASSERT_FALSE(Player(1).Is_Alive());
    // Gives the indicator time to grow. The checks below compare it with the alpha it has reached,
    // so they don't depend on how far that is.
    Frames(30);
    EXPECT_EQ(8u, Drawn_Of(*ring).shown) << "eight petals round the fallen partner";
    const Mtx44 ring_at = ring->Get_Root_Transform();
    // Size and opacity come from the same alpha: at 0.5 the scale would be 2.5 and the opacity
    // 0.5, at 1 they would be 5 and 1.
    EXPECT_NEAR(ring_at.m[0], 5.0f * Player(1).Get_Revive_Alpha(), 0.01f) << "grown with its alpha";
    EXPECT_NEAR(ring_at.m[12], Player(1).Get_Center_Pos().x, 0.01f);
    const float* tint = First_Node(*ring)->Get_Object(0)->m_first_color;
    ASSERT_NE(nullptr, tint);
    EXPECT_NEAR(tint[3], Player(1).Get_Revive_Alpha(), 0.01f) << "and faded in with it";
}

// Compares the bone matrices around two player steps, one without a strike and one with it. The
// level isn't updated in either, so any change in the pose must come from the player's own step.
TEST_F(Player_Drawn_Test, A_Swing_Stopped_By_A_Wall_Recoils_In_The_Step_That_Strikes)
{
    // The player's own step leaves the figure's pose to the level's update, except for the
    // recoil of a blocked swing, which the figure shows at once, in the step of the strike.
    Add_Floor();
    Add_Box(1.5f, 0.0f, 3.0f, 4.0f);
    Player_Actor& p = Spawn({0.0f, 0.0f});
    Frames(20);
    ASSERT_TRUE(p.Has_Anim_Script());
    // A reference to the live matrices, so it shows each later change. The vectors copied from it
    // further down are the snapshots to compare against.
    const auto& bones = p.Get_Proto()->Get_Anim_Script()->Get_Bone_Matrices();
    ASSERT_FALSE(bones.empty());
    p.Start_Attack(attack_slash_1, atk_mode_none);
    Frames(2);
    const std::vector<Mtx44> swinging = bones;
    Run(1);
    EXPECT_EQ(0, std::memcmp(swinging.data(), bones.data(), bones.size() * sizeof(Mtx44)))
        << "a step without a strike leaves the pose alone";
    // Raises the strike's start by hand, so that the next step strikes without waiting for the
    // animation to get there.
    p.Raise_Anim_Event(Generate_MiniMD5("anim_melee_start"));
    // Taken after the event and right before the step, so that a difference can only come from
    // that step.
    const std::vector<Mtx44> before = bones;
    Run(1);
    // Makes sure the wall was what the swing met; without such a hit the checks on the recoil
    // would have nothing to show.
    ASSERT_EQ(p.Get_Atk_Handler().Get_Hit_Result().m_kind, static_cast<u32>(Player_Hit_Result::kind_wall));
    EXPECT_FALSE(p.Get_Atk_Handler().Is_Reaction_Pending()) << "the recoil is played, not left for later";
    EXPECT_NE(0, std::memcmp(before.data(), bones.data(), bones.size() * sizeof(Mtx44)))
        << "the recoil moved the figure in the step of the strike";
}

// Swings until the figure raises an event, then stops the player and follows the figure through
// the stop, a game pause inside it, and its end.
TEST_F(Player_Drawn_Test, A_Hit_Stop_Holds_The_Figure_And_Forgets_What_It_Raised_Before)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    Frames(20);
    ASSERT_TRUE(p.Has_Anim_Script());
    DG_Anim_Script_Component& anim = *p.Get_Proto()->Get_Anim_Script();
    const auto& bones = anim.Get_Bone_Matrices();
    ASSERT_FALSE(bones.empty());
    p.Grant_Ability(Player_Ability::at_melee_attack);
    Player_Test::Scripted_Controller pad;
    pad.pressed[1] = pad.down[1] = true;
    // Pressed for this single step. Frames takes no controller, so the level's update is called by
    // hand to make up a full frame.
    Run(1, &pad);
    m_level->Update(Player_Test::Step);
    // Swing to the figure's first raised event (its swing start).
    for (int i = 0; i < 60 && !anim.Has_Events(); ++i)
        Frames(1);
    // The search gives up after 60 frames, so this is what guarantees that there is a first event
    // to read.
    ASSERT_TRUE(anim.Has_Events());
    // Kept by value, because the script's event list is expected to be empty later.
    const u32 raised = anim.Get_Events()[0].m_id;
    p.Pause(0.1f);
    const std::vector<Mtx44> held = bones;
    Run(1);
    EXPECT_FALSE(p.Has_Anim_Event(raised)) << "a held figure raises nothing";
    m_level->Update(Player_Test::Step);
    Frames(2);
    // The stop must still be running here, or the comparison of poses would say nothing about it.
    ASSERT_TRUE(p.Is_Paused());
    EXPECT_EQ(0, std::memcmp(held.data(), bones.data(), bones.size() * sizeof(Mtx44)))
        << "the figure stands still through the stop";
    // A game paused and resumed inside the stop leaves the figure held.
    p.Pause_Game(true);
    p.Unpause_Game(true);
    // Two holds overlap, the game's pause and the hit stop. Lifting the first must leave the
    // script disabled until the second has run out.
    EXPECT_FALSE(anim.Is_Enabled()) << "the game's resume does not end the hit stop's hold";
    // Runs the players alone, without the level's update, so the figure can't raise new events
    // before the count is checked. The bound of 20 keeps a stop that never ends from hanging the
    // test.
    for (int i = 0; i < 20 && p.Is_Paused(); ++i)
        Run(1);
    ASSERT_FALSE(p.Is_Paused());
    EXPECT_EQ(0u, anim.Get_Event_Count()) << "the events raised before the stop were answered then";
    EXPECT_TRUE(anim.Is_Enabled());
    // These full frames include the level's update, which is what moves the pose on from the one
    // held since the stop began.
    Frames(2);
    EXPECT_NE(0, std::memcmp(held.data(), bones.data(), bones.size() * sizeof(Mtx44))) << "and it moves again";
}
