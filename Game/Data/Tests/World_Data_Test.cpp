// The built data read by the game's own loaders: the world's topology, both levels' resources and
// the collision of their gameplay layers.
#include "Boot_Data_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Bullets/Resources/Barrage_Def.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Mesh_Util.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/World_Topology.h"
#include "Menu/Screens/Ingame/Screen_World_Map.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "Streaming/Streaming_Database.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

class World_Data_Test : public Boot_Data_Test {
protected:
    void TearDown() override
    {
        m_level.Reset();
        Boot_Data_Test::TearDown();
    }
    void Step_More() override
    {
        if (m_level)
            m_level->Update();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Ref_Ptr<Level_Resources> m_level;
};

} // namespace

TEST_F(World_Data_Test, Topology_Defines_Nine_Levels_In_A_Row_In_Five_Chapters_Starting_In_The_First)
{
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    const u32 meadow = Generate_MiniMD5("levels.meadow_gate"), quarry = Generate_MiniMD5("levels.quarry_steps");
    const u32 hollow = Generate_MiniMD5("levels.hollow_camp"), arena = Generate_MiniMD5("levels.golem_arena");
    const u32 last = Generate_MiniMD5("levels.chaos_arena"), hall = Generate_MiniMD5("levels.objects_hall");
    const u32 cellar = Generate_MiniMD5("levels.objects_cellar"), memory = Generate_MiniMD5("levels.memory_arena");
    const u32 spider = Generate_MiniMD5("levels.spider_arena"), dragon = Generate_MiniMD5("levels.dragon_arena");
    const u32 shaman = Generate_MiniMD5("levels.shaman_arena"), hub = Generate_MiniMD5("levels.ch0_hub2");
    EXPECT_EQ(meadow, topology->Get_Startup_Level());
    // Each level with its chapter, its place in it, and the levels its gates lead to, west first.
    const struct {
        u32 level;
        JQZ_ORVO::s32 chapter;
        u32 index_in_chapter;
        std::vector<u32> connected;
    } levels[] = {
        // The meadow's second gate, at its west end, leads to the objects hall (defined later).
        {meadow, 1, 0, {quarry, hall}},
        {quarry, 1, 1, {meadow, hollow}},
        {hollow, 2, 0, {quarry, arena}},
        {arena, 2, 1, {hollow, spider}},
        {spider, 3, 0, {arena, shaman}},
        // The shaman's arena has no gate on: the beaten shaman sends the players down to the hub.
        {shaman, 3, 1, {spider}},
        // The hub's second gate, at its west end, leads into the memory (defined later).
        {hub, 4, 0, {dragon, memory}},
        {dragon, 4, 1, {hub, last}},
        {last, 5, 0, {dragon}},
    };
    for (const auto& l : levels) {
        SCOPED_TRACE(topology->Get_Level_Name(l.level) ? topology->Get_Level_Name(l.level) : "undefined");
        ASSERT_TRUE(topology->Is_Level_Defined(l.level));
        // The chapters are known groups, so entering them discovers a region and opens an arcade chapter.
        EXPECT_EQ(l.chapter, World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(l.level)));
        EXPECT_EQ(l.index_in_chapter, topology->Get_Index_In_Group(l.level));
        u32 connected[World_Topology::Max_Connections];
        const u32 count = topology->Get_Connected_Levels(l.level, connected);
        EXPECT_EQ(l.connected, std::vector<u32>(connected, connected + count));
    }
    // The gates lead to each other: who leaves through the east gate arrives through the next
    // level's west gate, and back.
    const u32 east = Generate_MiniMD5("portal_east"), west = Generate_MiniMD5("portal_west");
    const struct {
        u32 from, portal, to, entry;
    } gates[] = {{meadow, east, quarry, west}, {quarry, west, meadow, east}, {quarry, east, hollow, west},
                 {hollow, west, quarry, east}, {hollow, east, arena, west},  {arena, west, hollow, east},
                 {arena, east, spider, west},  {spider, west, arena, east}, {spider, east, shaman, west},
                 {shaman, west, spider, east}, {hub, east, dragon, west},   {dragon, west, hub, east},
                 {dragon, east, last, west},   {last, west, dragon, east},
                 {meadow, west, hall, east},   {hall, east, meadow, west},
                 {hall, west, cellar, east},   {cellar, east, hall, west},
                 {hub, west, memory, west},    {memory, west, hub, west}};
    for (const auto& g : gates) {
        u32 to = 0, entry = 0;
        topology->Get_Connection(g.from, g.portal, to, entry);
        EXPECT_EQ(g.to, to);
        EXPECT_EQ(g.entry, entry);
    }
    // The objects hall and the cellar beyond it belong to no chapter: the hall's ways are the gates
    // back to the meadow and on to the cellar, the cellar's the gate back to the hall. The memory
    // behind the hub, whose one gate leads back there, is a boss room: no chapter either.
    const struct {
        u32 level;
        JQZ_ORVO::s32 group;
        std::vector<u32> connected;
    } outside[] = {{hall, World_Topology::Unknown_Group_Index, {meadow, cellar}},
                   {cellar, World_Topology::Unknown_Group_Index, {hall}},
                   {memory, 6, {hub}}};
    for (const auto& u : outside) {
        ASSERT_TRUE(topology->Is_Level_Defined(u.level));
        EXPECT_EQ(u.group, World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(u.level)));
        u32 connected[World_Topology::Max_Connections];
        const u32 count = topology->Get_Connected_Levels(u.level, connected);
        EXPECT_EQ(u.connected, std::vector<u32>(connected, connected + count));
    }
    // Each chapter is the arcade chapter its region opens (chapter group g opens arcade chapter
    // g - 1), played from the chapter's first level against a clock.
    const Room_Entry* begin = nullptr;
    const Room_Entry* end = nullptr;
    topology->Get_Arcade_Chapters(begin, end);
    const u32 firsts[] = {meadow, hollow, spider, hub, last};
    ASSERT_GE(end - begin, static_cast<std::ptrdiff_t>(std::size(firsts)));
    for (size_t i = 0; i < std::size(firsts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(firsts[i], begin[i].m_level_id);
        EXPECT_EQ(static_cast<JQZ_ORVO::s32>(i) + 1,
                  World_Topology::Get_Group_Index(topology->Get_Level_Group_Id(firsts[i])));
        EXPECT_GT(begin[i].m_time_limit, 60.0f);
    }
    // The quarry's trial is challenge room 2 (the slot of the board named after it), reached only
    // through its teleporter.
    const u32 trial = Generate_MiniMD5("levels.quarry_trial");
    EXPECT_EQ(2, topology->Get_Coop_Room_Index(trial));
    EXPECT_EQ(34, topology->Get_Coop_Room_Value(trial)) << "the unlock bit of the menu's challenge room 2";
    u32 connected[World_Topology::Max_Connections];
    EXPECT_EQ(0u, topology->Get_Connected_Levels(trial, connected));
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The world map's lines, read by the map's own script from the built data: the selection walks the
// chapters' levels from the meadow to the last boss's arena, each line both ways, the shaman's
// arena above the spider's and the hub below the shaman's.
TEST_F(World_Data_Test, World_Map_Lines_Join_The_Chapters_Levels_Both_Ways)
{
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    World_Map_Tables tables;
    World_Map_Script script(tables, topology.Get());
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
    const u32 meadow = Generate_MiniMD5("levels.meadow_gate"), quarry = Generate_MiniMD5("levels.quarry_steps");
    const u32 hollow = Generate_MiniMD5("levels.hollow_camp"), golem = Generate_MiniMD5("levels.golem_arena");
    const u32 spider = Generate_MiniMD5("levels.spider_arena"), shaman = Generate_MiniMD5("levels.shaman_arena");
    const u32 hub = Generate_MiniMD5("levels.ch0_hub2"), dragon = Generate_MiniMD5("levels.dragon_arena");
    const u32 last = Generate_MiniMD5("levels.chaos_arena");
    // Where each direction leads from each level: left, right, up, down (0: nowhere).
    const struct {
        u32 level, left, right, up, down;
    } lines[] = {
        {meadow, 0, quarry, 0, 0},      {quarry, meadow, hollow, 0, 0}, {hollow, quarry, golem, 0, 0},
        {golem, hollow, spider, 0, 0},  {spider, golem, 0, shaman, 0},  {shaman, 0, spider, 0, hub},
        {hub, 0, dragon, shaman, 0},    {dragon, hub, last, 0, 0},      {last, dragon, 0, 0, 0},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(topology->Get_Level_Name(l.level) ? topology->Get_Level_Name(l.level) : "undefined");
        EXPECT_EQ(l.left, tables.Find_Connection(l.level, -1.0f, 0.0f));
        EXPECT_EQ(l.right, tables.Find_Connection(l.level, 1.0f, 0.0f));
        EXPECT_EQ(l.up, tables.Find_Connection(l.level, 0.0f, -1.0f));
        EXPECT_EQ(l.down, tables.Find_Connection(l.level, 0.0f, 1.0f));
    }
    EXPECT_EQ(sizeof(lines) / sizeof(lines[0]), tables.Get_Connection_Count()) << "one record a level";
}

namespace {

// A level's locator-export script run without a level: every object it creates is kept in the
// global table "made" with its kind, its x and the parameters it is given (any other engine
// function does nothing), so that the test reads what the script asks for.
class World_Data_Placement_Recorder : public Script_Instance {
public:
    void Register_Functions(lua_State* state) override
    {
        static const char prelude[] =
            "made = {}\n"
            "local object = {}\n"
            "object.__index = object\n"
            "function object:Set_Obj_Param(key, value)\n"
            "  self.params[key] = type(value) == \"number\" and string.format(\"%g\", value) or tostring(value)\n"
            "end\n"
            "function Vec3(x, y, z) return { x = x, y = y, z = z } end\n"
            "function minimd5_from_hex(text) return text end\n"
            "function ENTITY_create(kind, at)\n"
            "  local o = setmetatable({ kind = kind, x = at.x, params = {} }, object)\n"
            "  made[#made + 1] = o\n"
            "  return o\n"
            "end\n"
            "setmetatable(object, { __index = function() return function() end end })\n"
            "setmetatable(_G, { __index = function() return function() end end })\n";
        ASSERT_EQ(0, luaL_dostring(state, prelude)) << lua_tostring(state, -1);
    }
    /// Parameter key of the first object of kind made at x (within a unit) as text ("" when none).
    std::string Param(const char* kind, float x, const char* key)
    {
        lua_State* state = Get_Lua_State();
        std::string found;
        lua_getglobal(state, "made");
        for (int i = 1; found.empty() && lua_istable(state, -1); ++i) {
            lua_rawgeti(state, -1, i);
            if (!lua_istable(state, -1)) {
                lua_pop(state, 1);
                break;
            }
            lua_getfield(state, -1, "kind");
            lua_getfield(state, -2, "x");
            const bool here = lua_isstring(state, -2) && std::string(lua_tostring(state, -2)) == kind &&
                              std::fabs(lua_tonumber(state, -1) - x) < 1.0;
            lua_pop(state, 2);
            if (here) {
                lua_getfield(state, -1, "params");
                lua_getfield(state, -1, key);
                found = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
                lua_pop(state, 2);
            }
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        return found;
    }
};

} // namespace

// The world's boss doors as their levels place them: the golem's arena's east gate is the spider's
// door (boss mode 3); the spider arena's east gate the shaman's (boss mode 2). A boss door answers
// to its key alone, so neither is given an enable or a disable event.
TEST_F(World_Data_Test, The_Arenas_East_Gates_Are_The_Next_Bosses_Doors)
{
    const struct {
        const char* level;
        const char* boss_mode;
        const char* enable_event, *disable_event;
    } doors[] = {
        {"levels.golem_arena", "3", "(none)", "(none)"},
        {"levels.spider_arena", "2", "(none)", "(none)"},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.level);
        m_level = Create_Level_Resources(door.level);
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
        World_Data_Placement_Recorder placed;
        ASSERT_TRUE(m_scripting->Start_Instance(Generate_MiniMD5((std::string(door.level) + ".locator_export.lua").c_str()),
                                                &placed));
        // The east gate stands at 38, leading on east.
        EXPECT_EQ("portal_east", placed.Param("transition", 38.0f, "item_id"));
        EXPECT_EQ("1", placed.Param("transition", 38.0f, "dir"));
        EXPECT_EQ(door.boss_mode, placed.Param("transition", 38.0f, "boss_mode"));
        EXPECT_EQ(door.enable_event, placed.Param("transition", 38.0f, "enable_event_id"));
        EXPECT_EQ(door.disable_event, placed.Param("transition", 38.0f, "disable_event_id"));
        // The west gate, back the way the players came, is no boss door.
        EXPECT_EQ("portal_west", placed.Param("transition", -36.0f, "item_id"));
        EXPECT_EQ("(none)", placed.Param("transition", -36.0f, "boss_mode"));
        m_level.Reset();
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Data_Test, Each_Level_Loads_Five_Layers_Its_Scripts_And_Its_Colour_Key)
{
    for (const char* name : {"levels.meadow_gate", "levels.quarry_steps", "levels.hollow_camp", "levels.golem_arena",
                             "levels.quarry_trial", "levels.chaos_arena", "levels.spider_arena", "levels.shaman_arena",
                             "levels.ch0_hub2", "levels.memory_arena"}) {
        m_level = Create_Level_Resources(name);
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); })) << name;
        const u32* begin;
        const u32* end;
        m_level->Get_Layer_Ids(begin, end);
        EXPECT_EQ(5, end - begin) << name;
        EXPECT_EQ(2, m_level->Get_Gameplay_Layer()) << name;
        EXPECT_NE(0u, m_level->Get_Gameplay_Script_Id()) << name;
        EXPECT_NE(0u, m_level->Get_Locator_Export_Id()) << name;
        EXPECT_NE(0u, m_level->Get_Color_Key_Id()) << name;
        m_level.Reset();
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

namespace {

struct Rect {
    float min_x, min_y, max_x, max_y;
};

void Keep_Shape(const b2PolygonShape& shape, u32, void* context)
{
    static_cast<std::vector<b2PolygonShape>*>(context)->push_back(shape);
}

bool Is_Solid(const std::vector<b2PolygonShape>& shapes, float x, float y)
{
    for (const b2PolygonShape& shape : shapes)
        if (shape.TestPoint(b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), b2Vec2(x, y)))
            return true;
    return false;
}

} // namespace

// The gameplay layer's collision is where it draws ground, blocks and steps, and nowhere else;
// where a level has gates at its ends, the ground runs on past its drawn ends (out of the camera's
// sight) under the points beyond the gates where arriving players come out.
TEST_F(World_Data_Test, Each_Gameplay_Layer_Is_Solid_Where_It_Draws_Ground_Blocks_And_Steps)
{
    const struct {
        const char* name;
        std::vector<Rect> solid;
        std::vector<b2Vec2> air;
    } levels[] = {
        {"levels.meadow_gate",
         {{-40, -30, 40, -6}, {-8, -6, -4, -2}, {4, -6, 8, 0}},
         {{0, -5}, {-6, -1}, {-9, -5}, {-3, -5}, {6, 1}, {3, -3}, {9, -3}, {-41, -10}, {41, -10}, {0, -31}}},
        {"levels.quarry_steps",
         {{-48, -30, 48, -6}, {-6, -6, -2, -4}, {-2, -6, 2, -2}, {2, -6, 6, 0}},
         {{-4, -3}, {0, -1}, {4, 1}, {-7, -5}, {7, -5}, {-49, -10}, {49, -10}, {43, -5}, {0, -31}}},
        {"levels.hollow_camp",
         {{-48, -30, 48, -6}, {-18, -6, -12, -4}, {12, -6, 16, -3}},
         {{-15, -3}, {14, -2}, {-19, -5}, {-11, -5}, {11, -5}, {17, -5}, {-49, -10}, {49, -10}, {0, -31}}},
        {"levels.golem_arena",
         {{-48, -30, 48, -6}, {-22, -6, -16, -4}, {16, -6, 22, -4}, {-40, -2, -38, 20}},
         {{-19, -3}, {19, -3}, {-41, -5}, {-39, -3}, {0, -5}, {-49, -10}, {49, -10}, {0, -31}}},
    };
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    ASSERT_TRUE(stream && stream->Get_When_Ready());
    for (const auto& level : levels) {
        m_level = Create_Level_Resources(level.name);
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); })) << level.name;
        const u32* begin;
        const u32* end;
        m_level->Get_Layer_Ids(begin, end);
        ASSERT_LT(m_level->Get_Gameplay_Layer(), end - begin) << level.name;
        const JQZ_ORVO::s32 block =
            stream->Get_When_Ready()->Find(Resource_Both_Scene_Manifests, begin[m_level->Get_Gameplay_Layer()]);
        ASSERT_GT(block, 0) << level.name;
        Stream_Scene_Source source(*stream);
        Resource_Handle scene;
        source.Get_Typed_Block(scene, static_cast<u32>(block), Block_Tag("SCNE"));
        ASSERT_TRUE(Step_Until([&] { return scene.Value() != nullptr; })) << level.name;

        std::vector<b2PolygonShape> shapes;
        Collision_Mesh_Util::Build_Polygons(source, *static_cast<const Scene_Desc*>(scene.Value()),
                                            JQZ_ORVO::Mtx44::Identity(), Keep_Shape, &shapes);
        EXPECT_FALSE(shapes.empty()) << level.name;
        for (const Rect& r : level.solid)
            for (float fx : {0.05f, 0.35f, 0.65f, 0.95f})
                for (float fy : {0.05f, 0.35f, 0.65f, 0.95f}) {
                    const float x = r.min_x + fx * (r.max_x - r.min_x), y = r.min_y + fy * (r.max_y - r.min_y);
                    EXPECT_TRUE(Is_Solid(shapes, x, y)) << level.name << ": (" << x << ", " << y << ")";
                }
        for (const b2Vec2& p : level.air)
            EXPECT_FALSE(Is_Solid(shapes, p.x, p.y)) << level.name << ": (" << p.x << ", " << p.y << ")";
        scene.Reset();
        m_level.Reset();
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
    EXPECT_EQ(0, m_log->Count("Collision mesh"));
}

// The sample world's barrages load whole through the game's own definition manager, each pattern
// as its comment says.
TEST_F(World_Data_Test, The_Sample_Barrages_Load_Without_An_Error)
{
    JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> barrages = Barrage_Def_Manager::Create();
    barrages->Load();
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
    for (const char* name : {"shot_light", "shot_dark", "fan_light", "ring_dark", "spread_wall", "curve_fan",
                             "swirl_light", "sweep_dark", "brake_turn", "burst_shell", "turret_volley", "Player_Beam_Attack", "bench_orbit",
                             "swirl_offset", "volley_beam", "warder_beam", "spider_spit", "aimed_beam", "shooter_volley",
                             "shaman_bolts", "dragon_chase_beam"})
        EXPECT_TRUE(barrages->Exists(Generate_MiniMD5(name), -1)) << name;
    // The spider turret's far and near shots and the shaman's barrage hands' light and dark beams,
    // which the game knows only by their ids.
    for (const u32 id : {0x7874BD1Bu, 0x2CFDC9DBu, 0x0119161Cu, 0xB0652654u})
        EXPECT_TRUE(barrages->Exists(id, -1)) << std::hex << id;
    EXPECT_EQ(25u, barrages->Get_Id_Count());
    // The flying boss's chase beam outlives its longest chase (160 units at about 10.8 a second):
    // the boss ends it, not its lifetime.
    const Barrage_Def* chase_beam = barrages->Get_Def(Generate_MiniMD5("dragon_chase_beam"), 0);
    ASSERT_NE(nullptr, chase_beam);
    EXPECT_GT(chase_beam->m_lifetime, 160.0f / (0.98f * 11.0f));
    // The stress room's orbit: a barrage's most bullets, living for an hour, past any run, and drawn
    // all the while (eight fill the bullet pool).
    const Barrage_Def* orbit = barrages->Get_Def(Generate_MiniMD5("bench_orbit"), 0);
    ASSERT_NE(nullptr, orbit);
    EXPECT_EQ(Barrage_Def::max_bullets, orbit->m_num_bullets);
    EXPECT_GE(orbit->m_lifetime, 3600.0f);
    // The offset swirl: 20 degrees past the firing direction, with the swirl's spread of turning
    // rates (-40 to +40 degrees per second over five bullets) kept in radians.
    const Barrage_Def* swirl = barrages->Get_Def(Generate_MiniMD5("swirl_offset"), 0);
    ASSERT_NE(nullptr, swirl);
    EXPECT_TRUE(swirl->m_dir_is_relative);
    EXPECT_NEAR(20.0 * 3.14159265 / 180.0, swirl->m_ang_vel_inc, 1e-5);
    EXPECT_NEAR(-40.0 * 3.14159265 / 180.0, swirl->m_ang_vel, 1e-5);
    // The volley ends after its beam: the last event at 1.5 s and 0.1 s more.
    const Barrage_Def* volley = barrages->Get_Def(Generate_MiniMD5("turret_volley"), 0);
    ASSERT_NE(nullptr, volley);
    EXPECT_NEAR(1.6f, volley->m_lifetime, 1e-5f);
    const Barrage_Def* ring = barrages->Get_Def(Generate_MiniMD5("ring_dark"), 0);
    ASSERT_NE(nullptr, ring);
}
