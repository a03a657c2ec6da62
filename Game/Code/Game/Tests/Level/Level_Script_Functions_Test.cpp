// Tests of the level script functions driven from Lua: entities by id with their checks, the
// flow notifications and the constants; in a running game the audio tracks, cutscenes, cameras,
// players, HUD tips and tutorials, each with good and bad arguments.
#include "Entity_Test_Support.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Game/Level_Script.h"
#include "Game/World/Particle_Manager.h"
#include "Game/Tutorial_Popups.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Render_Slot_Config.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// The journal entity's saved state, as the entity tests define it (not needed here).
void Journal_Entity::Visit_State(Entity_State_Visitor& visitor) { Entity_Base::Visit_State(visitor); }
void Journal_Entity::Restore_State(Entity_State_Visitor& visitor) { Entity_Base::Restore_State(visitor); }

namespace {

// Reads the leading four bytes of an event payload, or gives 0 when the payload is shorter. It
// copies the bytes because a byte buffer need not be aligned for a u32.
u32 First_Word(const std::vector<u8>& payload)
{
    u32 v = 0;
    if (payload.size() >= sizeof v)
        std::memcpy(&v, payload.data(), sizeof v);
    return v;
}

// Runs Lua chunks against a real Level_Script over the entity fixture's manager and level
// services. No game is started here; the tests that need one use the derived fixture further down.
class Level_Script_Functions_Test : public Entity_Fixture {
protected:
    void SetUp() override
    {
        Entity_Fixture::SetUp();
        Create_Scripting(m_scripting);
        m_script = std::make_unique<Level_Script>();
        // The level services are set before Restart, so the state that Restart prepares can
        // already use them.
        m_script->Set_Level(&m_level_services);
        m_script->Restart();
        // Eval uses the Lua state without checking it, so a missing state has to stop the test
        // here.
        ASSERT_NE(m_script->Get_Lua_State(), nullptr);
    }
    // The script goes before the scripting system it was created on, and both go before the entity
    // fixture.
    void TearDown() override
    {
        m_script.reset();
        m_scripting.Reset();
        Entity_Fixture::TearDown();
    }
    // Runs chunk; its one result as text (numbers as %g), or "error: " and the message.
    std::string Eval(const std::string& chunk)
    {
        lua_State* L = m_script->Get_Lua_State();
        std::string result;
        // A chunk that does not compile and one that fails while running both leave their message
        // on top of the stack. The call asks for exactly one result, so a chunk that returns
        // nothing yields nil and Eval gives "nil".
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_type(L, -1) == LUA_TNUMBER) {
            // Numbers are handled ahead of strings because lua_isstring also accepts numbers, and
            // they would then skip the %g format. With it 5.0 becomes "5".
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(lua_tonumber(L, -1)));
            result = text;
        } else if (lua_isstring(L, -1))
            result = lua_tostring(L, -1);
        else
            result = lua_typename(L, lua_type(L, -1));
        // Empties the stack, so the next chunk starts clean whether this one succeeded or failed.
        // Values such as booleans come back as their type name, which is why the chunks wrap them
        // in tostring.
        lua_settop(L, 0);
        return result;
    }

    Owner_Ptr<Scripting> m_scripting;
    std::unique_ptr<Level_Script> m_script;
};

TEST_F(Level_Script_Functions_Test, Entities_Are_Reached_By_Their_Ids)
{
    Journal_Entity* entity = Create(7, {1.0f, 2.0f});
    ASSERT_NE(entity, nullptr);
    lua_State* L = m_script->Get_Lua_State();
    // Scripts hold an entity as a light userdata whose pointer value is the id itself, not an
    // address.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(entity->Get_Obj_Id())));
    lua_setglobal(L, "E");

    // Entities have a position in two dimensions, so the script gets 0 for z.
    EXPECT_EQ(Eval("local p = ENTITY_get_location(E) return string.format('%g %g %g', p.x, p.y, p.z)"), "1 2 0");
    // The z of 7 has no place in the entity's position; x and y alone are compared below.
    EXPECT_EQ(Eval("ENTITY_set_location(E, Vec3(5, 6, 7)) return 'ok'"), "ok");
    EXPECT_FLOAT_EQ(entity->Get_Position().x, 5.0f);
    EXPECT_FLOAT_EQ(entity->Get_Position().y, 6.0f);
    // Checks only that the kill is accepted without a script error.
    EXPECT_EQ(Eval("ENTITY_kill(E) return 'ok'"), "ok");
}

// A bad entity argument never reaches the entity table: each is a script error.
TEST_F(Level_Script_Functions_Test, Bad_Entity_Arguments_Raise_Script_Errors)
{
    // An entity exists, so the lookups below fail because of the argument and not because there
    // are no entities.
    ASSERT_NE(Create(7), nullptr);
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The type is checked before the lookup. A number, a missing argument or a string fails on its
    // type, while the hash of 'nobody' has the right type and fails only when no entity has that
    // id.
    const Case cases[] = {
        {"return ENTITY_get_location(3)", "Expected lightuserdata (object id), instead of 'number' (at param 1)"},
        {"return ENTITY_kill()", "Expected lightuserdata (object id), instead of 'no value' (at param 1)"},
        {"return ENTITY_set_location('x', Vec3(0, 0, 0))",
         "Expected lightuserdata (object id), instead of 'string' (at param 1)"},
        {"return ENTITY_kill(generate_minimd5('nobody'))", "Could not find entity"},
        {"return ENTITY_get_location(generate_minimd5('nobody'))", "Could not find entity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::string result = Eval(c.chunk);
        // Finding "error: " at position 0 tells a raised error from a chunk that returned some
        // text.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
    }
}

// A light userdata wider than 32 bits is an address: it names no entity, even when its low bits
// are an entity's id.
TEST_F(Level_Script_Functions_Test, A_Light_Userdata_Wider_Than_An_Id_Names_No_Entity)
{
    // On such a build the cast below would drop bit 32 and leave the plain id, so the case cannot
    // be set up.
    if constexpr (sizeof(void*) == 4)
        GTEST_SKIP() << "every 32-bit light userdata is an id";
    Journal_Entity* entity = Create(7, {1.0f, 2.0f});
    ASSERT_NE(entity, nullptr);
    lua_State* L = m_script->Get_Lua_State();
    // Sets bit 32 above the id: an id of 5 would become 0x100000005. Code that cut the value to 32
    // bits would find the entity and change it.
    const u64 wide = (u64(1) << 32) | entity->Get_Obj_Id();
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(wide)));
    lua_setglobal(L, "WIDE");
    // Listens before the calls, so that a removal they post would be caught.
    Payload_Listener removed(Event_Ids::entity_remove);
    for (const char* chunk : {"return ENTITY_kill(WIDE)", "return ENTITY_set_location(WIDE, Vec3(5, 6, 7))"}) {
        const std::string result = Eval(chunk);
        EXPECT_NE(result.find("Expected lightuserdata (object id), instead of 'userdata' (at param 1)"),
                  std::string::npos)
            << chunk << " gave " << result;
    }
    // Delivers the queued events first; without this the empty list below would prove nothing.
    Dispatch();
    EXPECT_FLOAT_EQ(entity->Get_Position().x, 1.0f);
    EXPECT_TRUE(removed.m_payloads.empty());
}

TEST_F(Level_Script_Functions_Test, Constants_And_Flow_Notifications)
{
    // Boss keys count from 0, so BOSS_KEY_05 is 4. PLAYER_SWAP lies far from the two player
    // indices and cannot be mistaken for one.
    EXPECT_EQ(Eval("return string.format('%d %d %d %d', PLAYER_1, PLAYER_2, PLAYER_SWAP, BOSS_KEY_05)"), "0 1 254 4");
    // With no game running, the script counts as the host of a game that is not co-op.
    EXPECT_EQ(Eval("return tostring(IS_HOST) .. tostring(IS_COOP)"), "truefalse");

    Payload_Listener notify(Event_Ids::notify);
    EXPECT_EQ(Eval("ENGINE_end_story() ENGINE_end_arcade() return 'ok'"), "ok");
    Dispatch();
    // The size is asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(notify.m_payloads.size(), 2u);
    // The two notifications differ in their first word and arrive in the order of the calls.
    EXPECT_EQ(First_Word(notify.m_payloads[0]), 27u);
    EXPECT_EQ(First_Word(notify.m_payloads[1]), 28u);
}

// ENTITY_spawn_ex: the three fixed keys place the entity; every other key goes to the parameter of
// its name by the value's type, and what the entity does not bind (or binds as another kind) is
// left out.
TEST_F(Level_Script_Functions_Test, Spawn_Ex_Sets_Parameters_By_The_Value_Type)
{
    // Mixes good and bad values in one table. The number keyed by 1, the unknown name, the table
    // for storage_id and the false for protoscene_name must neither raise an error nor stop the
    // other keys from being applied.
    const std::string id = Eval("return tostring(ENTITY_spawn_ex{item_name = 'journal', position = Vec3(3, 4, 9), "
                                "rotation = 0.5, flow_align = -1.7, group_id = 42.9, event_id = 'door', "
                                "view_radius = 2.5, protoscene_global = true, storage_id = {}, unknown = 5, "
                                "protoscene_name = false, [1] = 7})");
    // A spawned entity prints as a userdata, and a failed spawn would print "nil".
    ASSERT_EQ(id.rfind("userdata: ", 0), 0u) << id;
    // The first entity made in this test takes slot 0 and the one spawned after it takes slot 1.
    Entity_Base* entity = m_manager->Get_Slot(0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->Get_Obj_Type(), static_cast<s32>(JQZ_Core_Dec_2005::Generate_MiniMD5("journal")));
    // The z of 9 is dropped.
    EXPECT_EQ(entity->Get_Position(), Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(entity->Get_Rotation(), 0.5f);
    EXPECT_EQ(entity->Get_Flow_Align(), -1);                                        // int: truncated
    EXPECT_EQ(entity->Get_Group_Id(), 42u);                                         // id from a number
    EXPECT_EQ(entity->Get_Event_Id(), JQZ_Core_Dec_2005::Generate_MiniMD5("door")); // id from a string
    EXPECT_FLOAT_EQ(entity->Get_View_Radius(), 2.5f);
    // A table is no kind of id, so the parameter keeps its 0; so does the name that was given
    // false.
    EXPECT_EQ(entity->Get_Storage_Id(), 0u);
    EXPECT_EQ(entity->Get_Protoscene_Name(), 0u);

    // Whole-number parameters saturate (NaN is 0); ids keep every bit a number can hold.
    ASSERT_NE(Eval("return tostring(ENTITY_spawn_ex{item_name = 'journal', flow_align = 1e30, "
                   "group_id = 4294967040, storage_id = 0/0})"),
              "nil");
    Entity_Base* second = m_manager->Get_Slot(1);
    ASSERT_NE(second, nullptr);
    // 1e30 is far above the signed range and stops at its upper end.
    EXPECT_EQ(second->Get_Flow_Align(), 2147483647);
    // 4294967040 is 2^32 - 256, the largest float below 2^32. It does not fit a signed 32-bit
    // value, so it shows that ids are converted as unsigned.
    EXPECT_EQ(second->Get_Group_Id(), 4294967040u);
    EXPECT_EQ(second->Get_Storage_Id(), 0u);

    // Defaults: no table keys at all gives definition 0, for which nothing is made.
    EXPECT_EQ(Eval("return ENTITY_spawn_ex{}"), "nil");
    // With only the definition named, the entity is placed at the origin.
    EXPECT_EQ(Eval("local e = ENTITY_spawn_ex{item_name = 'other'} local p = ENTITY_get_location(e) "
                   "return string.format('%g %g', p.x, p.y)"),
              "0 0");
}

// A recording mixer, HUD and popups, and a game whose cameras, players and cutscene calls the
// tests read.
class Recording_Mixer : public Sub_Category_Mixer {
public:
    void Set_Music_Mode(s32, bool) override {}
    s32 Get_Music_Mode() override { return 0; }
    void Update(float) override {}
    void Stop_All_Tracks() override {}
    // Records the id as decimal text and starts nothing; the 0 only satisfies the return type.
    s32 Play_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) override
    {
        m_calls.push_back("track " + std::to_string(id));
        return 0;
    }
    void Stop_Track(s32) override {}
    void Set_Music_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) override { m_calls.push_back("music " + std::to_string(id)); }
    void Stop_Music_Track() override {}
    // One line of text per recorded call, in the order received, so a test compares the whole
    // sequence at once and notices extra or missing calls.
    std::vector<std::string> m_calls;
};

// Keeps the tip and the player it was shown to, which lets a test see that the local player was
// chosen.
struct Recording_Hud : Hud_Overlay {
    Recording_Hud() : Hud_Overlay(false) {}
    void Show_Tip(u32 tip, u32 player) override { m_calls.push_back("tip " + std::to_string(tip) + " " + std::to_string(player)); }
    std::vector<std::string> m_calls;
};

// Only Start_Effect is recorded; the other overrides are there to complete the interface and do
// nothing.
struct Recording_Effects final : Session_Screen_Effects {
    void Start_Effect(u32 effect) override { m_calls.push_back("effect " + std::to_string(effect)); }
    void Set_Player_Flow(s32, bool, s32) override {}
    void Set_Radial_Center(const float[2]) override {}
    void Reset_All() override {}
    void Set_Level_Bloom(u32) override {}
    std::vector<std::string> m_calls;
};

// Records the player as it arrives, so a popup meant for everybody shows up as -1.
struct Recording_Popups : Tutorial_Popups {
    Recording_Popups() : Tutorial_Popups(nullptr, true) {}
    void Show(s32 id, s32 player) override { m_calls.push_back("popup " + std::to_string(id) + " " + std::to_string(player)); }
    std::vector<std::string> m_calls;
};

// Writes a spawn as layer, effect id, the translation from elements 12 to 14, and render slot. The
// text leaves out the rest of the matrix, so the whole transform is kept as well.
struct Recording_Particles : Particle_Manager {
    void Spawn_One_Shot(s32 layer, u32 effect_id, const Mtx44& transform, s32 render_slot) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "%d %u %g %g %g %d", layer, effect_id, static_cast<double>(transform.m[12]),
                      static_cast<double>(transform.m[13]), static_cast<double>(transform.m[14]), render_slot);
        m_calls.push_back(text);
        m_transform = transform;
    }
    std::vector<std::string> m_calls;
    // Holds the transform of the latest spawn only.
    Mtx44 m_transform = {};
};

// Starts from the default parameters and changes two bytes; byte 0 selects co-op.
Game_Session_Parameters Session(bool coop)
{
    Game_Session_Parameters p = Game_Session_Parameters::Make_Default();
    p.m_bytes[0] = coop ? 1 : 0;
    p.m_bytes[2] = 1;
    return p;
}

// A real Game_Manager whose HUD, effects, popups and particles are replaced by recorders, with
// real players and cameras. The cutscene calls are recorded here instead of being run.
class Script_Test_Game : public Game_Manager {
public:
    explicit Script_Test_Game(bool coop) : Game_Manager(Session(coop), false)
    {
        // The base class's holder takes the object, and the raw pointer is kept beside it so that
        // tests can read the recorder through its own type. The lines below follow the same
        // pattern.
        m_hud.Reset(m_recording_hud = new Recording_Hud);
        m_screen_effects.Reset(m_effects = new Recording_Effects);
        m_tutorial_popups.Reset(m_popups = new Recording_Popups);
        m_particle_manager.Reset(m_particles = new Recording_Particles);
        m_player_manager.Reset(m_players = new Player_Manager);
        // The players must exist before a test reaches them through Player(). There are two in
        // co-op and one otherwise.
        m_players->Create_Players(coop);
        m_players->Set_Local_Player_Index(0);
        // Two cameras are made in both kinds of game, because the script functions address both
        // even for a single player.
        m_cameras[0] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(1));
        m_cameras[1] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(2));
    }
    // Spells out both flags, with "-" for one that is off: an overlay without kept control reads
    // "start <id> overlay -".
    void Start_Cutscene(u32 id, bool use_overlay, bool keep_control) override
    {
        m_calls.push_back("start " + std::to_string(id) + (use_overlay ? " overlay" : " -") +
                          (keep_control ? " keep" : " -"));
    }
    void Skip_Cutscene() override { m_calls.push_back("skip"); }
    void End_Cutscene() override { m_calls.push_back("end"); }
    // Dereferences without a check, so the index must be below the number of players created: 0
    // alone, 0 or 1 in co-op.
    Player_Actor& Player(u32 i) { return *m_players->Get_Player(i); }
    Ingame_Camera& Camera(u32 i) { return *m_cameras[i]; }

    // These pointers own nothing and are valid only while the game holds the objects.
    Recording_Hud* m_recording_hud = nullptr;
    Recording_Effects* m_effects = nullptr;
    Recording_Popups* m_popups = nullptr;
    Recording_Particles* m_particles = nullptr;
    Player_Manager* m_players = nullptr;
    std::vector<std::string> m_calls;
};

class Level_Script_Game_Test : public Level_Script_Functions_Test {
protected:
    // The level services drop their pointer before the game is destroyed, so the script, which
    // lives until the base TearDown, cannot reach a dead game through them.
    void TearDown() override
    {
        m_level_services.game = nullptr;
        m_game.reset();
        Level_Script_Functions_Test::TearDown();
    }
    // A running game of one or two players, which runs the script's level; the script state
    // restarts to see its constants.
    void Start_Game(bool coop)
    {
        // Some tests start several games. The old one is detached and destroyed before the new one
        // is built; assigning the new game directly would have both alive for a moment.
        m_level_services.game = nullptr;
        m_game.reset();
        m_game = std::make_unique<Script_Test_Game>(coop);
        m_level_services.game = m_game.get();
        m_script->Restart();
    }
    // Runs each chunk of cases and compares its result (or error) with the expected text.
    struct Case {
        const char* chunk;
        const char* expected; ///< the result, or for an error a piece of its message
        int arg = 0;          ///< for an argument error, the argument it names
    };
    // An error has to contain the expected piece, while a normal result has to equal the expected
    // text in full. A chunk that should fail but succeeds therefore does not match, since its
    // result is not the message.
    void Expect_Results(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chunk);
            const std::string result = Eval(c.chunk);
            if (result.rfind("error: ", 0) == 0) {
                EXPECT_NE(result.find(c.expected), std::string::npos) << result;
                // Lua names the argument in front of the function's name, so the number is looked
                // up separately from the message piece.
                if (c.arg > 0) {
                    EXPECT_NE(result.find("bad argument #" + std::to_string(c.arg)), std::string::npos) << result;
                }
            } else
                EXPECT_EQ(result, c.expected);
        }
    }

    std::unique_ptr<Script_Test_Game> m_game;
};

// Every count and type check raises its script error before anything is done.
TEST_F(Level_Script_Game_Test, Bad_Arguments_Raise_The_Script_Errors)
{
    Start_Game(false);
    // Nothing here hands the mixer to the script or the game: the tests count on its construction
    // alone to make the audio functions reach it.
    Recording_Mixer mixer;
    // The argument number in a count error is the number of parameters the function needs, whether
    // too few or too many were passed: CAMERA_set_cutscene_path with two and
    // CAMERA_set_cutscene_path_with_z with four both name argument 3. Tutorial ids run from 0 to
    // 33, so 34 and -1 are the nearest values outside.
    Expect_Results({
        {"AUDIO_start_bg_track()", "to 'AUDIO_start_bg_track' (Need 1 parameter, (minimd5 of audio track))", 1},
        {"AUDIO_start_music(generate_minimd5('a'), 2)", "to 'AUDIO_start_music' (Need 1 parameter, (minimd5 of audio track))", 1},
        {"AUDIO_start_bg_track('music')", "Expected lightuserdata (minimd5), instead of 'string' (at param 1)"},
        {"ENGINE_cutscene_init(3)", "Expected lightuserdata (minimd5), instead of 'number' (at param 1)"},
        {"CONTROL_start_effect()", "Expected lightuserdata (minimd5), instead of 'no value' (at param 1)"},
        {"CAMERA_set_cutscene_path(Vec3(0, 0, 0), Vec3(1, 1, 1))", "to 'CAMERA_set_cutscene_path' (Need 3 parameter)", 3},
        {"CAMERA_set_cutscene_path_with_z(Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 2)", "to 'CAMERA_set_cutscene_path_with_z' (Need 3 parameter)", 3},
        {"CAMERA_set_cutscene_path(Vec3(0, 0, 0), 5, 1)", "vec3_mt expected"},
        {"CAMERA_set_cutscene_path_to(Vec3(0, 0, 0))", "to 'CAMERA_set_cutscene_path_to' (Need 2 parameters)", 2},
        {"CAMERA_set_cutscene_path_to_with_z()", "to 'CAMERA_set_cutscene_path_to_with_z' (Need 2 parameters)", 2},
        {"CAMERA_set_location()", "to 'CAMERA_set_location' (Need 1 parameter)", 1},
        {"CAMERA_set_location_with_z(Vec3(0, 0, 0), 1)", "to 'CAMERA_set_location_with_z' (Need 1 parameter)", 1},
        {"HUD_show_tip()", "to 'HUD_show_tip' (Need 1 parameter, tip)", 1},
        {"HUD_show_tutorial(1, 2)", "to 'HUD_show_tutorial' (Need 1 parameter, tutorial id)", 1},
        {"HUD_show_tutorial(34)", "Message id is bogus (34 not a message)"},
        {"HUD_show_tutorial(-1)", "Message id is bogus (-1 not a message)"},
        {"ENTITY_spawn_ex(5)", "table expected, got number"},
        {"ENGINE_spawn_particle(generate_minimd5('spark'))", "to 'ENGINE_spawn_particle' (Need at least 2 parameters)", 2},
        {"ENGINE_spawn_particle('spark', Vec3(0, 0, 0))", "Expected lightuserdata (minimd5), instead of 'string' (at param 1)"},
        {"ENGINE_spawn_particle(generate_minimd5('spark'), 3)", "vec3_mt expected"},
        {"ENGINE_spawn_particle(generate_minimd5('spark'), Vec3(0, 0, 0), 1, {})", "string expected, got table"},
        {"ENGINE_spawn_particle(generate_minimd5('spark'), Vec3(0, 0, 0), 'front')", "number expected, got string"},
        {"ENTITY_spawn_ex{position = 3}", "vec3_mt expected"},
        {"PLAYER_fill_health()", "vec3_mt expected"},
        {"ENEMIES_Enable_Flow_Swapping('often')", "number expected, got string"},
    });
    // The recorders are empty and the camera is still at its starting place, so the checks ran
    // before the work and not halfway through it.
    EXPECT_TRUE(mixer.m_calls.empty());
    EXPECT_TRUE(m_game->m_calls.empty());
    EXPECT_TRUE(m_game->m_popups->m_calls.empty());
    EXPECT_TRUE(m_game->m_recording_hud->m_calls.empty());
    EXPECT_TRUE(m_game->m_particles->m_calls.empty());
    EXPECT_EQ(m_game->Camera(0).Get_Location(), Vec3(0.0f, 0.0f, -74.0f));
}

// A player index that names no player never reaches the players: the functions that read one
// give -1 or do nothing as the scripts expect, the others raise a script error.
TEST_F(Level_Script_Game_Test, Player_Indices_Are_Checked)
{
    // A game of one player, so index 1 is well formed but names nobody.
    Start_Game(false);
    Payload_Listener damage(Event_Ids::entity_damage);
    // Health is set below the maximum, so that a stray hit or a stray heal would both show in the
    // 5 read back.
    m_game->Player(0).Set_Health_Max(6.0f);
    m_game->Player(0).Set_Health(5.0f);
    // A fractional index is cut toward zero, so 0.9 and -0.5 both mean player 0, while -1 does
    // not. Huge values and NaN name no player. Reading health then gives -1 and setting it does
    // nothing, whereas the flow, kill and switcher functions raise an error. PLAYER_SWAP is
    // accepted even when there is nobody to swap with.
    Expect_Results({
        {"return PLAYER_single_get_health(PLAYER_1)", "5"},
        {"return PLAYER_single_get_health(0.9)", "5"},
        {"return PLAYER_single_get_health(PLAYER_2)", "-1"},
        {"return PLAYER_single_get_health(-1)", "-1"},
        {"return PLAYER_single_get_health(-0.5)", "5"},
        {"return PLAYER_single_get_health(1e30)", "-1"},
        {"return PLAYER_single_get_health(0/0)", "-1"},
        {"PLAYER_single_set_health(1, 1) PLAYER_single_set_health(-3, 1) return PLAYER_single_get_health(0)", "5"},
        {"return PLAYER_get_flow_align(1)", "Could not find player 1"},
        {"return PLAYER_get_flow_align(-2)", "Could not find player -2"},
        {"PLAYER_set_flow_align(2, -1)", "Could not find player 2"},
        {"PLAYER_kill(1)", "Could not find player 1"},
        {"PLAYER_kill(0/0)", "Could not find player"},
        {"PLAYER_kill('first')", "number expected, got string"},
        {"PLAYER_set_flow_switcher(1)", "Could not find player 1"},
        {"PLAYER_set_flow_switcher(PLAYER_SWAP) return PLAYER_single_get_health(0)", "5"},
    });
    // Any damage posted by the refused kills would be waiting in the queue, so it is delivered
    // before the check.
    Dispatch();
    EXPECT_TRUE(damage.m_payloads.empty());
    EXPECT_EQ(m_game->m_players->Get_Flow_Switcher(), Player_Manager::no_local_player) << "no other player to switch to";
}

// Whole-number arguments that no 32-bit value holds are script errors, and change nothing.
TEST_F(Level_Script_Game_Test, Whole_Number_Arguments_Past_Their_Range_Or_NaN_Are_Refused)
{
    Start_Game(false);
    m_game->Player(0).Set_Health_Max(6.0f);
    m_game->Player(0).Set_Health(5.0f);
    // Remembered because the refused calls must leave the alignment as it was, whatever value a
    // new player starts with.
    const s32 align = m_game->Player(0).Get_Flow_Align();
    // The range depends on the parameter. The flow alignment is signed, so 3e9 is too large for
    // it. Ability masks are unsigned, so -1 is already too small and 4294967296, which is 2^32, is
    // the first value too large. NaN and infinity fit neither range.
    Expect_Results({
        {"PLAYER_set_flow_align(0, 0/0)", "bad argument #2 to 'PLAYER_set_flow_align' (whole number from -2147483648 to 2147483647 expected, got nan)"},
        {"PLAYER_set_flow_align(0, 3e9)", "bad argument #2 to 'PLAYER_set_flow_align' (whole number from"},
        {"PLAYER_set_flow_align(0, -1e30)", "bad argument #2 to 'PLAYER_set_flow_align' (whole number from"},
        {"PLAYER_gain_ability(0/0)", "bad argument #1 to 'PLAYER_gain_ability' (whole number from 0 to 4294967295"},
        {"PLAYER_gain_ability(-1)", "bad argument #1 to 'PLAYER_gain_ability' (whole number from 0 to 4294967295"},
        {"PLAYER_lose_ability(4294967296)", "bad argument #1 to 'PLAYER_lose_ability'"},
        {"return PLAYER_has_ability(1e20)", "bad argument #1 to 'PLAYER_has_ability'"},
        {"return PLAYER_has_boss_key(1/0)", "bad argument #1 to 'PLAYER_has_boss_key'"},
        {"PLAYER_set_health(0/0)", "bad argument #1 to 'PLAYER_set_health'"},
        {"PLAYER_single_set_health(0, 1e12)", "bad argument #2 to 'PLAYER_single_set_health'"},
        // The largest float below 2^31 is still a whole 32-bit number.
        {"return tostring(PLAYER_has_ability(2147483520))", "false"},
    });
    EXPECT_EQ(m_game->Player(0).Get_Flow_Align(), align);
    EXPECT_FLOAT_EQ(m_game->Player(0).Get_Health(), 5.0f);
}

// Health, flow, polarity and abilities of one and of two players.
TEST_F(Level_Script_Game_Test, Player_Values_Reach_Every_Player)
{
    // Runs the same chunks in both kinds of game, because most of these functions act on the whole
    // group of players.
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "co-op" : "single");
        Start_Game(coop);
        const u32 count = coop ? 2 : 1;
        // The rows build on one another and must stay in order. Abilities are bits of a mask:
        // gaining 8 + 32 sets two, and losing 32 leaves 8. Alignment 2 asks for a swap, which is
        // refused while 32 is missing, so -1 stays; once 32 is back, the same call turns -1 into
        // 1. An unknown boss key such as 99 is simply not held.
        Expect_Results({
            {"PLAYER_set_health(6) return PLAYER_single_get_health(0)", "6"},
            {"PLAYER_single_set_health(0, 2) return PLAYER_single_get_health(0)", "2"},
            {"PLAYER_full_health() return PLAYER_single_get_health(0)", "6"},
            {"PLAYER_gain_ability(8 + 32) return tostring(PLAYER_has_ability(32))", "true"},
            {"PLAYER_lose_ability(32) return tostring(PLAYER_has_ability(32))", "false"},
            {"return tostring(PLAYER_has_ability(1 + 8))", "true"},
            {"PLAYER_set_flow_align(0, -1) return PLAYER_get_flow_align(0)", "-1"},
            // SWAP needs both flow switches, and one of them is gone.
            {"PLAYER_set_flow_align(0, 2) return PLAYER_get_flow_align(0)", "-1"},
            {"PLAYER_gain_ability(32) PLAYER_set_flow_align(0, 2) return PLAYER_get_flow_align(0)", "1"},
            {"return tostring(PLAYER_has_boss_key(BOSS_KEY_02))", "false"},
            {"return tostring(PLAYER_has_boss_key(99))", "false"},
            {"return tostring(PLAYER_is_alive())", "true"},
        });
        // PLAYER_full_health was called after one player had been lowered to 2, so both must be
        // back at 6 in co-op.
        for (u32 i = 0; i < count; ++i) {
            EXPECT_FLOAT_EQ(m_game->Player(i).Get_Health_Max(), 6.0f);
            EXPECT_FLOAT_EQ(m_game->Player(i).Get_Health(), 6.0f);
        }

        struct Flow_Case {
            const char* chunk;
            float flow;
            float max_flow;
        };
        // These rows also depend on their order, since each starts from the flow and maximum the
        // previous one left. For example, 4 of 4 becomes 2.5 of 2.5, then 2.5 of 3, then 1 of 3.
        const Flow_Case flow_cases[] = {
            {"PLAYER_set_flow(4)", 4.0f, 4.0f},
            {"PLAYER_set_flow_max(2.5)", 2.5f, 2.5f},    // the flow follows a lower maximum down
            {"PLAYER_set_flow_max(3)", 2.5f, 3.0f},      // but not up
            {"PLAYER_set_flow_power(1)", 1.0f, 3.0f},
            {"PLAYER_full_flow()", 3.0f, 3.0f},
            {"PLAYER_set_flow_power(7)", 3.0f, 3.0f},    // never above the maximum
            {"PLAYER_set_flow(25)", 10.0f, 10.0f},       // the maximum is capped by the attribute
        };
        for (const Flow_Case& c : flow_cases) {
            SCOPED_TRACE(c.chunk);
            EXPECT_EQ(Eval(std::string(c.chunk) + " return 'ok'"), "ok");
            for (u32 i = 0; i < count; ++i) {
                EXPECT_FLOAT_EQ(m_game->Player(i).Get_Flow(), c.flow);
                EXPECT_FLOAT_EQ(m_game->Player(i).Get_Max_Flow(), c.max_flow);
            }
        }
        // Gives the key to the last player only, which in co-op is the second one: it is enough
        // that one player of the group has it. BOSS_KEY_02 reads the entry one past the first boss
        // key.
        m_game->Player(count - 1).Get_Progress().m_collected[Collectable_Kind::boss_key_golem + 1] = 1;
        EXPECT_EQ(Eval("return tostring(PLAYER_has_boss_key(BOSS_KEY_02))"), "true");
    }
}

// The flags and modes the scripts switch on the players.
TEST_F(Level_Script_Game_Test, Player_Flags_Visibility_Blink_And_Placement)
{
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "co-op" : "single");
        Start_Game(coop);
        const u32 count = coop ? 2 : 1;
        // Switches everything in a single chunk, so the checks below also show that no call undoes
        // another.
        EXPECT_EQ(Eval("PLAYER_hide() PLAYER_disable_control() PLAYER_set_invincible(2.5) "
                       "PLAYER_swap_flow_behavior(true) PLAYER_enable_same_flow_atk() PLAYER_enable_flow_barrier() "
                       "PLAYER_set_flashback_mesh() PLAYER_set_location(Vec3(10, 3, 8)) return 'ok'"),
                  "ok");
        for (u32 i = 0; i < count; ++i) {
            const Player_Actor& p = m_game->Player(i);
            EXPECT_FALSE(p.Is_Visible());
            EXPECT_FALSE(p.Is_Input_Enabled());
            EXPECT_EQ(p.Get_Blink_Kind(), Player_Actor::blink_invincible);
            EXPECT_FLOAT_EQ(p.Get_Blink_Time(), 2.5f);
            // The barrier is for co-op games, the flashback mesh for games of one player.
            EXPECT_EQ(p.Has_Flow_Barrier(), coop);
            EXPECT_EQ(p.Has_Flashback_Mesh(), !coop);
            // Spread about x by player_spawn_offset (1).
            EXPECT_FLOAT_EQ(p.Get_Position().x, coop ? 9.5f + static_cast<float>(i) : 10.0f);
            EXPECT_FLOAT_EQ(p.Get_Position().y, 3.0f);
        }
        EXPECT_TRUE(m_game->m_players->Get_Swap_Flow_Behavior());
        EXPECT_TRUE(m_game->m_players->Get_Same_Flow_Attack());
        // Reports the first player's place, not the middle of the two, and z is 0 although 8 was
        // passed to the setter.
        EXPECT_EQ(Eval("local p = PLAYER_get_location() return string.format('%g %g %g', p.x, p.y, p.z)"),
                  coop ? "9.5 3 0" : "10 3 0");
        EXPECT_EQ(Eval("PLAYER_show() PLAYER_enable_control() return 'ok'"), "ok");
        // Looks at the last player, so in co-op it shows that the call went past the first one.
        EXPECT_TRUE(m_game->Player(count - 1).Is_Visible());
        // A false argument takes the barrier down again.
        EXPECT_EQ(Eval("PLAYER_enable_flow_barrier(false) return 'ok'"), "ok");
        EXPECT_FALSE(m_game->Player(count - 1).Has_Flow_Barrier());
        EXPECT_TRUE(m_game->Player(count - 1).Is_Input_Enabled());

        // The switcher: a named player, or the other one than now (alone, there is none).
        EXPECT_EQ(Eval("PLAYER_set_flow_switcher(PLAYER_SWAP) return 'ok'"), "ok");
        // No switcher was chosen before, and in co-op the swap then picks the second player.
        EXPECT_EQ(m_game->m_players->Get_Flow_Switcher(), coop ? 1u : Player_Manager::no_local_player);
        EXPECT_EQ(Eval("PLAYER_set_flow_switcher(PLAYER_1) return 'ok'"), "ok");
        // A player named directly is taken in both kinds of game, even when playing alone.
        EXPECT_EQ(m_game->m_players->Get_Flow_Switcher(), 0u);
    }
}

// PLAYER_kill ends the blink and deals a killing hit; PLAYER_fill_health asks for one pickup
// per whole missing health point, and nothing for a player at full health.
TEST_F(Level_Script_Game_Test, Kill_And_Fill_Health_Post_Their_Events)
{
    Start_Game(true);
    Payload_Listener action(Event_Ids::player_action);
    // The blink is started first, so that the kill has a protection to get past.
    m_game->Player(1).Start_Blink(Player_Actor::blink_invincible, 3.0f, false);
    ASSERT_EQ(Eval("PLAYER_kill(PLAYER_2) return 'ok'"), "ok");
    EXPECT_EQ(m_game->Player(1).Get_Blink_Kind(), Player_Actor::blink_none);
    EXPECT_FALSE(m_game->Player(1).Is_Alive()) << "the invulnerable blink does not save it";
    // The damage is far beyond the health used in these tests, and the attacker id of -1 stands
    // for no attacker.
    const Damage_Info& hit = m_game->Player(1).Get_Last_Damage_Info();
    EXPECT_FLOAT_EQ(hit.m_damage, 100000.0f);
    EXPECT_EQ(hit.m_attacker_id, -1);
    EXPECT_EQ(hit.m_damage_type, 8u);

    // Sets the maximum before the health. The player just killed is filled up as well, so it has
    // nothing missing and must not cause a request.
    m_game->Player(0).Set_Health_Max(6.0f);
    m_game->Player(0).Set_Health(2.5f); // 3.5 missing: 3 pickups
    m_game->Player(1).Set_Health_Max(6.0f);
    m_game->Player(1).Set_Health(6.0f);
    ASSERT_EQ(Eval("PLAYER_fill_health(Vec3(7, -2, 5)) return 'ok'"), "ok");
    Dispatch();

    // A single request for two players: the one at full health posted nothing.
    ASSERT_EQ(action.m_payloads.size(), 1u);
    const std::vector<u8>& request = action.m_payloads[0];
    // Seven words of four bytes: five integers, then the x and y of the position.
    ASSERT_EQ(request.size(), 28u);
    u32 r[7];
    std::memcpy(r, request.data(), sizeof r);
    float x, y;
    // The position words hold the bits of floats, so they are copied back and not converted.
    std::memcpy(&x, &r[5], sizeof x);
    std::memcpy(&y, &r[6], sizeof y);
    EXPECT_EQ(r[0], 0xFFFFu);
    EXPECT_EQ(r[1], 0u);
    EXPECT_EQ(r[2], 0u); // the first player's entity id
    EXPECT_EQ(r[3], 0u);
    // One request carries the number of pickups, 3 for the 3.5 missing points; the half point is
    // dropped.
    EXPECT_EQ(r[4], 3u);
    EXPECT_FLOAT_EQ(x, 7.0f);
    // A negative coordinate arrives unchanged, and the z of 5 is not part of the request.
    EXPECT_FLOAT_EQ(y, -2.0f);
}

// Both cameras receive each call; without with-z they keep the standard depth.
TEST_F(Level_Script_Game_Test, Cameras_Follow_The_Script)
{
    Start_Game(false);
    using Path = Ingame_Camera::Cutscene_Path;
    struct Case {
        const char* chunk;
        Vec3 location;
        Path path;
    };
    // Where a new game's cameras stand; -74 is the depth that the functions without with_z put in
    // place of the script's z.
    const Vec3 origin = {0.0f, 0.0f, -74.0f};
    const Path none = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f};
    // Setting a location leaves the path empty, and setting a path leaves the location alone. The
    // two _to functions take only a target and start from where the camera stands, so their path
    // begins at the origin above.
    const Case cases[] = {
        {"CAMERA_set_location(Vec3(1, 2, 3))", {1.0f, 2.0f, -74.0f}, none},
        {"CAMERA_set_location_with_z(Vec3(1, 2, 3))", {1.0f, 2.0f, 3.0f}, none},
        {"CAMERA_set_cutscene_path(Vec3(1, 2, 3), Vec3(4, 5, 6), 2)", origin,
         {{1.0f, 2.0f, -74.0f}, {4.0f, 5.0f, -74.0f}, 0.0f, 2.0f}},
        {"CAMERA_set_cutscene_path_with_z(Vec3(1, 2, 3), Vec3(4, 5, 6), 2)", origin,
         {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.0f, 2.0f}},
        {"CAMERA_set_cutscene_path_to(Vec3(4, 5, 6), 1.5)", origin, {origin, {4.0f, 5.0f, -74.0f}, 0.0f, 1.5f}},
        {"CAMERA_set_cutscene_path_to_with_z(Vec3(4, 5, 6), 1.5)", origin, {origin, {4.0f, 5.0f, 6.0f}, 0.0f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        // A fresh game for each row, because a path or location left by the previous one would
        // break the comparison with the origin and the empty path.
        Start_Game(false);
        ASSERT_EQ(Eval(std::string(c.chunk) + " return 'ok'"), "ok");
        // The second camera must follow as well, although the game has one player.
        for (u32 i = 0; i < 2; ++i) {
            const Ingame_Camera& camera = m_game->Camera(i);
            EXPECT_EQ(camera.Get_Location(), c.location) << i;
            EXPECT_EQ(camera.Get_Cutscene_Path().from, c.path.from) << i;
            EXPECT_EQ(camera.Get_Cutscene_Path().to, c.path.to) << i;
            EXPECT_FLOAT_EQ(camera.Get_Cutscene_Path().duration, c.path.duration) << i;
        }
    }
}

// To the players: in a game of one player both cameras go to it; in co-op each to its own.
// CAMERA_get_location reads the local player's camera.
TEST_F(Level_Script_Game_Test, Cameras_Go_To_The_Players_And_Report_The_Local_One)
{
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "co-op" : "single");
        Start_Game(coop);
        // The players get different places, so a camera sent to the wrong one is noticed.
        m_game->Player(0).Set_Position({3.0f, 4.0f});
        if (coop)
            m_game->Player(1).Set_Position({-5.0f, 6.0f});
        ASSERT_EQ(Eval("CAMERA_set_to_player_location() return 'ok'"), "ok");
        EXPECT_EQ(m_game->Camera(0).Get_Location(), Vec3(3.0f, 4.0f, -74.0f));
        // Alone, the second camera has no player of its own and goes to the first.
        EXPECT_EQ(m_game->Camera(1).Get_Location(), coop ? Vec3(-5.0f, 6.0f, -74.0f) : Vec3(3.0f, 4.0f, -74.0f));
        const char* get = "local p = CAMERA_get_location() return string.format('%g %g %g', p.x, p.y, p.z)";
        EXPECT_EQ(Eval(get), "3 4 -74");
        if (coop) {
            // Nothing moves here; changing the local index alone makes the same call read the
            // other camera.
            m_game->m_players->Set_Local_Player_Index(1);
            EXPECT_EQ(Eval(get), "-5 6 -74");
        }
    }
}

// Tracks and music go to the mixer, effects to the game's screen effects; the cutscene functions to the game with their defaults; tips
// to the HUD for the local player; tutorials 0 to 33 to the popups for everybody.
TEST_F(Level_Script_Game_Test, Audio_Cutscenes_Tips_And_Tutorials_Reach_Their_Services)
{
    Start_Game(false);
    Recording_Mixer mixer;
    // The recorders write ids as decimal text, so the expected hashes are prepared in the same
    // form.
    const std::string a = std::to_string(JQZ_Core_Dec_2005::Generate_MiniMD5("ambience"));
    const std::string m = std::to_string(JQZ_Core_Dec_2005::Generate_MiniMD5("theme"));
    const std::string c = std::to_string(JQZ_Core_Dec_2005::Generate_MiniMD5("intro"));
    EXPECT_EQ(Eval("AUDIO_start_bg_track(generate_minimd5('ambience')) AUDIO_start_music(generate_minimd5('theme')) "
                   "CONTROL_start_effect(generate_minimd5('flash')) return 'ok'"),
              "ok");
    // The whole list is compared, which also shows that the screen effect did not go to the mixer.
    EXPECT_EQ(mixer.m_calls, (std::vector<std::string>{"track " + a, "music " + m}));
    const std::string flash = std::to_string(JQZ_Core_Dec_2005::Generate_MiniMD5("flash"));
    EXPECT_EQ(m_game->m_effects->m_calls, std::vector<std::string>{"effect " + flash}) << "effects go to the game's";

    const std::string id = "generate_minimd5('intro')";
    // The overlay is on and kept control is off unless booleans say otherwise. The second call
    // reverses both. The third passes 1 and 'yes', which are not booleans, so the defaults stay,
    // even though Lua treats both values as true.
    EXPECT_EQ(Eval("ENGINE_cutscene_init(" + id + ") ENGINE_cutscene_init(" + id + ", false, true) ENGINE_cutscene_init(" +
                   id + ", 1, 'yes') ENGINE_cutscene_finished() ENGINE_cutscene_finalize() return 'ok'"),
              "ok");
    // The finished call arrives as a skip and the finalize call as an end, in the order of the
    // script.
    EXPECT_EQ(m_game->m_calls, (std::vector<std::string>{"start " + c + " overlay -", "start " + c + " - keep",
                                                          "start " + c + " overlay -", "skip", "end"}));
    // One log entry per start, so three here, against one for each of the two closing calls.
    EXPECT_EQ(Logged("Lua_Cutscene_Started"), 3);
    EXPECT_EQ(Logged("Lua_Cutscene_Finished"), 1);
    EXPECT_EQ(Logged("Lua_Cutscene_Finalize"), 1);

    EXPECT_EQ(Eval("HUD_show_tip(HUD_tip.checkpoint) HUD_show_tutorial(0) HUD_show_tutorial(33) return 'ok'"), "ok");
    // The tip constant is 26, and player 0 is the local player of this game.
    EXPECT_EQ(m_game->m_recording_hud->m_calls, (std::vector<std::string>{"tip 26 0"}));
    // Both ends of the valid range are shown, and -1 as the player means everybody.
    EXPECT_EQ(m_game->m_popups->m_calls, (std::vector<std::string>{"popup 0 -1", "popup 33 -1"}));
}

// With one argument the timed flow swap starts with that interval; without, the enemies' default.
TEST_F(Level_Script_Functions_Test, Enemy_Flow_Swapping)
{
    // Without an interval the swapping is on but the timer stays off.
    EXPECT_EQ(Eval("ENEMIES_Enable_Flow_Swapping() return 'ok'"), "ok");
    EXPECT_TRUE(m_manager->Get_Enemy_Flow_Swapping());
    EXPECT_FALSE(m_manager->Is_Timed_Flow_Swap_Enabled());
    EXPECT_EQ(Eval("ENEMIES_Enable_Flow_Swapping(2.5) return 'ok'"), "ok");
    EXPECT_TRUE(m_manager->Is_Timed_Flow_Swap_Enabled());
    EXPECT_FLOAT_EQ(m_manager->Get_Timed_Flow_Swap_Interval(), 2.5f);
    // The interval is stored apart from the elapsed time, which starts from 0.
    EXPECT_FLOAT_EQ(m_manager->Get_Timed_Flow_Swap_Timer(), 0.0f);
}

// A one-shot at the position in the gameplay layer (none built: -1) or the given one, in the
// material's slot (-1) or the slot named by the fourth argument (unknown names: slot 0).
TEST_F(Level_Script_Game_Test, Particles_Spawn_One_Shots_In_A_Layer_And_Slot)
{
    Start_Game(false);
    const std::string e = std::to_string(JQZ_Core_Dec_2005::Generate_MiniMD5("spark"));
    struct Case {
        const char* args;
        std::string call;
    };
    // The expected text is layer, effect id, position and slot. Slot numbers are places in the
    // name list further down: 'game_particle_front' is 10 and 'foreground_particle' is 17.
    // 'Bullets' with a capital does not match 'bullets' and falls back to slot 0.
    const Case cases[] = {
        {"Vec3(1, 2, 3)", "-1 " + e + " 1 2 3 -1"},
        {"Vec3(1, 2, 3), 2", "2 " + e + " 1 2 3 -1"},
        {"Vec3(1, 2, 3), 2, 'game_particle_front'", "2 " + e + " 1 2 3 10"},
        {"Vec3(1, 2, 3), 4, 'foreground_particle'", "4 " + e + " 1 2 3 17"},
        {"Vec3(1, 2, 3), 0, 'not_specified'", "0 " + e + " 1 2 3 19"},
        {"Vec3(1, 2, 3), 0, 'Bullets'", "0 " + e + " 1 2 3 0"},
        {"Vec3(1, 2, 3), 0, ''", "0 " + e + " 1 2 3 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The recorder lives through the loop, so it is emptied to compare one call at a time.
        m_game->m_particles->m_calls.clear();
        ASSERT_EQ(Eval(std::string("ENGINE_spawn_particle(generate_minimd5('spark'), ") + c.args + ") return 'ok'"), "ok");
        EXPECT_EQ(m_game->m_particles->m_calls, std::vector<std::string>{c.call});
    }
    // The transform is the plain translation to the position.
    Mtx44 expected = Mtx44::Identity();
    // The rows all use the position 1, 2, 3, so the transform left by the last one can stand for
    // them.
    expected.m[12] = 1.0f;
    expected.m[13] = 2.0f;
    expected.m[14] = 3.0f;
    EXPECT_EQ(m_game->m_particles->m_transform, expected);
    // Every slot's name finds its own id; anything else is slot 0.
    const char* const names[] = {
        "background_default", "game_2d_objects", "game_particle_back", "game_3d_objects",
        "game_3d_objects_alpha", "game_3d_objects_add", "game_gen_01", "beams",
        "bullets", "bullets_alpha", "game_particle_front", "game_gen_02",
        "foreground_default", "foreground_game", "foreground_game_particle", "foreground_game_3d",
        "foreground_front_deco", "foreground_particle", "add_color", "not_specified"};
    // The list is ordered by slot id and must be complete. When a slot is added, this fails until
    // its name is entered at the matching place.
    ASSERT_EQ(std::size(names), static_cast<size_t>(Render_Slot_Config::Slot_Count));
    for (s32 id = 0; id < static_cast<s32>(std::size(names)); ++id) {
        // Checks both directions, so a name and its id cannot drift apart.
        EXPECT_EQ(Render_Slot_Config::Find_Slot(names[id]), id) << names[id];
        EXPECT_STREQ(Render_Slot_Config::Get_Name(id), names[id]);
    }
    // Names must match exactly: a different case, a trailing space or just the beginning of a name
    // is not enough.
    for (const char* other : {"Bullets", "bullets ", "bullet", "", "foreground"})
        EXPECT_EQ(Render_Slot_Config::Find_Slot(other), 0) << "'" << other << "'";
    // A null name is allowed and gives slot 0, like an unknown one.
    EXPECT_EQ(Render_Slot_Config::Find_Slot(nullptr), 0);
    // The ids end at 19, so 20 and -1 are the nearest values outside, and both give null instead
    // of a name.
    EXPECT_EQ(Render_Slot_Config::Get_Name(20), nullptr);
    EXPECT_EQ(Render_Slot_Config::Get_Name(-1), nullptr);
}

} // namespace
