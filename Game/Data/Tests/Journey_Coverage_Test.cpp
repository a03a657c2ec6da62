// What the recorded journey meets, against what the game can make: every level-object kind of the
// entity creators' table, every enemy definition, every boss class, every ability bit and every
// special move must stand in the world and be met in the play tests' runs. The kinds come from the
// code's own tables. What stands in the world is what the loader makes: each level's locator-export
// script of the data folder run in-process by the level spawner over the built level, the entities
// it leaves in the entity manager counted by their definition. What was met comes from the consoles
// the play tests keep (TESSERY_PLAY_LOG_DIR), which CTest runs before this test: an object's own line
// when a player touches, uses or strikes it ("door 0x00010005: met by player 0 (passes it)"), an
// enemy's or boss's lines under its definition's name.
#include "Built_World_Test.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entity_Kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::u32;

namespace {

std::string Read_All(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kinds no level's loader makes: another kind (or an enemy definition) makes them while the game
// runs, so they stand in the world where their maker does; each is met by its own line.
const std::map<std::string, std::string> Made_By = {
    // The rocks a boulder rain drops.
    {"boulder", "boulder_rain"},
    // What generators release: the meadow's drifters, the hall's energy balls.
    {"entities.drifter", "entity_generator"},
    {"energy_ball", "entity_generator"},
    // The last boss makes its wheels' nodes, and each node its beam.
    {"boss_chaos_node", "entities.chaos"},
    {"chaos_beam", "boss_chaos_node"},
    // The bomb turrets' bombs.
    {"drop_bomb", "turret"},
};

// Kinds that no player touches, uses or strikes, each with what it does instead: placed, but no
// meeting is asked of them.
const std::map<std::string, std::string> Not_Met_By_Players = {
    {"enemy_col_box", "the wall a gate puts up stops enemies only"},
    {"entity_generator", "it releases enemies and energy balls, which are met by their own lines"},
    {"boulder_rain", "it drops the boulders, which are met by their own line"},
    {"chaos_rotater", "it turns the last boss's platforms, which are met by their own line"},
    {"generator_tree", "it shakes on a level's event and holds what hangs on it"},
    {"invisible_wall", "a player meets it only by being stopped at its face, where no boxes overlap"},
    {"text", "a sign: players read it where it stands, and nothing of it answers them"},
    {"hidden_area", "its covering lifts on its level's event, which a trigger the player enters sends"},
};

// Kinds the journey does not meet yet, each with why.
const std::map<std::string, std::string> Not_Yet_Met = {
    // A level object with no behaviour of its own: the levels' animated scenery is placed through
    // the decoration spawner, and no level asks for this class by name.
    {"anim_deco", "no level places one"},
};

// Kinds that stand in the world and that a player can meet, but that no recorded play meets yet,
// each with why.
const std::map<std::string, std::string> Not_Yet_Met_By_A_Player = {
    {"chaos_beam", "the last boss's recorded fight keeps clear of the nodes' beams"},
    // Only a player of the light or the dark brings them out, and the hall's play is a new game
    // started there, before the quarry gives the light flow.
    {"platform_flow_activated", "the hall's play walks past its flow platforms"},
};

// Enemy definitions whose actors write nothing to the console: met in the levels that place them.
const std::set<std::string> Silent_Definitions = {"entities.drifter", "entities.walker"};

// Special moves no recorded play makes yet, each with why (none now: the hub's pad gives the dash).
const std::map<std::string, std::string> Moves_Not_Yet_Made = {};

// What the world holds and what the journey met.
struct World_Seen {
    /// Level -> the names of the kinds and definitions its loader made.
    std::map<std::string, std::set<std::string>> placed;
    /// The kinds whose own line tells of a player meeting one.
    std::set<std::string> met;
    std::string log;
};

// The kinds a console's meeting lines name.
std::set<std::string> Kinds_Met_In(const std::string& log)
{
    std::set<std::string> met;
    const std::regex line("([a-z_]+) 0x[0-9A-F]{8}: met by player [01] \\(");
    for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m)
        met.insert((*m)[1].str());
    return met;
}

bool Placed_Anywhere(const World_Seen& world, const std::string& name)
{
    for (const auto& [level, names] : world.placed)
        if (names.count(name) != 0)
            return true;
    return false;
}

// Placed by a level's loader, or made by what stands in the world.
bool Stands_In_World(const World_Seen& world, const std::string& name)
{
    const auto maker = Made_By.find(name);
    return maker != Made_By.end() ? Stands_In_World(world, maker->second) : Placed_Anywhere(world, name);
}

bool Met(const World_Seen& world, const std::string& text) { return world.log.find(text) != std::string::npos; }

// An enemy or boss definition is met when its lines stand in a console ("entities.walker: ...").
bool Definition_Met(const World_Seen& world, const std::string& name) { return Met(world, name + ": "); }

// What is missing for one level-object kind; empty when it is placed and met.
std::vector<std::string> Kind_Gaps(const World_Seen& world, const std::string& kind)
{
    std::vector<std::string> gaps;
    if (Not_Yet_Met.count(kind) != 0) {
        if (Placed_Anywhere(world, kind))
            gaps.push_back("now placed: take it off the list of kinds not yet met");
        return gaps;
    }
    const auto maker = Made_By.find(kind);
    if (maker != Made_By.end()) {
        if (!Stands_In_World(world, maker->second))
            gaps.push_back("made by " + maker->second + ", which the world does not hold");
    } else if (!Placed_Anywhere(world, kind)) {
        gaps.push_back("no level of the world places it");
    }
    if (Not_Met_By_Players.count(kind) != 0) {
        if (world.met.count(kind) != 0)
            gaps.push_back("a player meets it now: take it off the list of kinds no player meets");
    } else if (Not_Yet_Met_By_A_Player.count(kind) != 0) {
        if (world.met.count(kind) != 0)
            gaps.push_back("a play meets it now: take it off the list of kinds not yet met by a player");
    } else if (world.met.count(kind) == 0) {
        gaps.push_back("no play test's console shows a player meeting it");
    }
    return gaps;
}

std::string Joined(const std::vector<std::string>& gaps)
{
    std::string text;
    for (const std::string& gap : gaps)
        text += gap + "; ";
    return text;
}

// The named level-object kinds of the code's table (those known by key only are also listed by
// name: the scripts name them so).
std::vector<std::string> Named_Kinds()
{
    const Entity_Kinds& kinds = Game_Entity_Kinds();
    std::vector<std::string> named;
    for (u32 i = 0; i < kinds.built_in_count; ++i)
        if (kinds.built_ins[i].name != nullptr)
            named.push_back(kinds.built_ins[i].name);
    return named;
}

class Journey_Coverage_Test : public Built_World_Test {
protected:
    void SetUp() override
    {
        Built_World_Test::SetUp();
        if (HasFatalFailure())
            return;
        const char* data = std::getenv("TESSERY_DATA_DIR");
        const char* logs = std::getenv("TESSERY_PLAY_LOG_DIR");
        ASSERT_NE(nullptr, data) << "TESSERY_DATA_DIR names the world's data folder";
        ASSERT_NE(nullptr, logs) << "TESSERY_PLAY_LOG_DIR names the play tests' kept consoles";
        // The definitions: each actor type and the actor class it names, if any.
        const std::string defs = Read_All(fs::path(data) / "Scripts" / "system.entity_defs.lua");
        const std::regex actor_type("actor_type = \"([^\"]+)\"");
        const std::regex actor_class("actor_class = \"([^\"]+)\"");
        for (std::sregex_iterator m(defs.begin(), defs.end(), actor_type), end; m != end; ++m)
            m_definitions[(*m)[1].str()] = 0;
        // An actor class belongs to the definition whose actor type came last before it.
        for (std::sregex_iterator m(defs.begin(), defs.end(), actor_class), end; m != end; ++m) {
            const size_t at = static_cast<size_t>(m->position());
            const size_t type = defs.rfind("actor_type = \"", at);
            ASSERT_NE(std::string::npos, type);
            const size_t open = type + 14;
            m_definitions[defs.substr(open, defs.find('"', open) - open)] = Generate_MiniMD5((*m)[1].str().c_str());
        }
        // Every name an entity can be made by, under its definition id.
        for (const std::string& kind : Named_Kinds())
            m_names[Generate_MiniMD5(kind.c_str())] = kind;
        for (const auto& [name, actor_class] : m_definitions)
            m_names[Generate_MiniMD5(name.c_str())] = name;
        // The levels: each locator-export script of the data folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(data) / "Levels")) {
            const std::string file = entry.path().filename().string();
            const std::string suffix = ".locator_export.lua";
            if (file.rfind("levels.", 0) == 0 && file.size() > suffix.size() &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
                m_locators[file.substr(0, file.size() - suffix.size())] = Read_All(entry.path());
        }
        ASSERT_GT(m_locators.size(), 5u) << "no level's locator export in " << data;
        // The consoles of every play test's runs.
        size_t count = 0;
        if (fs::is_directory(logs))
            for (const fs::directory_entry& entry : fs::directory_iterator(logs))
                if (entry.path().extension() == ".log") {
                    m_world.log += Read_All(entry.path());
                    ++count;
                }
        ASSERT_GT(count, 0u) << "no play test's console in " << logs << ": run the play tests first";
        m_world.met = Kinds_Met_In(m_world.log);
    }

    // The names of what the loader makes of a level's locator text.
    std::set<std::string> Placed_By(const std::string& level, const std::string& locator)
    {
        std::set<std::string> placed;
        Open_Level(level, 1000.0f, true, &locator);
        if (HasFatalFailure() || !m_entities)
            return placed;
        for (u32 slot = 0; slot < Entity_Manager::max_entities; ++slot)
            if (const Entity_Base* entity = m_entities->Get_Slot(slot)) {
                const auto name = m_names.find(entity->Get_Definition_Id());
                if (name != m_names.end())
                    placed.insert(name->second);
            }
        Close_Level();
        return placed;
    }

    void Load_World()
    {
        for (const auto& [level, locator] : m_locators) {
            m_world.placed[level] = Placed_By(level, locator);
            ASSERT_FALSE(HasFatalFailure()) << level;
            EXPECT_FALSE(m_world.placed[level].empty()) << level << ": its loader made nothing";
        }
    }

    std::map<u32, std::string> m_names;
    std::map<std::string, u32> m_definitions;
    std::map<std::string, std::string> m_locators;
    World_Seen m_world;
};

} // namespace

TEST_F(Journey_Coverage_Test, Every_Level_Object_Kind_Is_Placed_And_Met_By_A_Player)
{
    Load_World();
    const std::vector<std::string> kinds = Named_Kinds();
    ASSERT_GT(kinds.size(), 20u);
    for (const std::string& kind : kinds)
        EXPECT_EQ("", Joined(Kind_Gaps(m_world, kind))) << kind;
    for (const auto* list : {&Not_Met_By_Players, &Not_Yet_Met_By_A_Player})
        for (const auto& [kind, why] : *list)
            EXPECT_NE(kinds.end(), std::find(kinds.begin(), kinds.end(), kind)) << kind << " is no kind of the code's table";
}

TEST_F(Journey_Coverage_Test, A_World_Without_One_Kinds_Placements_Or_Meetings_Fails_The_Check)
{
    // The kinds whose creations a level script names by their text; each taken out of a copy of
    // the levels' locator texts, the copy's levels loaded again.
    Load_World();
    const char* const removed[] = {"ladder", "checkpoint", "teleporter", "door", "button",
                                   "turret", "switch", "damage", "shrine"};
    for (const char* kind : removed) {
        SCOPED_TRACE(kind);
        const std::string placed = "no level of the world places it";
        ASSERT_EQ(std::string::npos, Joined(Kind_Gaps(m_world, kind)).find(placed)) << "the whole world places it";
        World_Seen without = m_world;
        const std::string creation = std::string("ENTITY_create(\"") + kind + "\"";
        size_t changed = 0;
        for (const auto& [level, locator] : m_locators) {
            std::string copy = locator;
            for (size_t at = copy.find(creation); at != std::string::npos; at = copy.find(creation, at + 1)) {
                copy.replace(at, creation.size(), std::string("ENTITY_create(\"removed_") + kind + "\"");
                ++changed;
            }
            if (copy != locator)
                without.placed[level] = Placed_By(level, copy);
        }
        ASSERT_GT(changed, 0u) << "no level script creates it by name";
        const std::string gaps = Joined(Kind_Gaps(without, kind));
        EXPECT_NE(std::string::npos, gaps.find(placed)) << gaps;
    }
    // Every kind met by its line is missed once its lines are gone from the consoles.
    for (const std::string& kind : Named_Kinds()) {
        if (m_world.met.count(kind) == 0)
            continue;
        SCOPED_TRACE(kind);
        World_Seen without = m_world;
        without.met.erase(kind);
        const std::string gaps = Joined(Kind_Gaps(without, kind));
        EXPECT_NE(std::string::npos, gaps.find("no play test's console shows a player meeting it")) << gaps;
    }
}

TEST(Journey_Coverage_Lines, Only_A_Kinds_Own_Meeting_Line_Counts_As_Met)
{
    // The line of a player meeting an object names its kind; the kind's name elsewhere (a level's
    // log line, an error about it) meets nothing.
    const std::string log = "  12.5: door 0x0001000A: met by player 1 (passes it)\n"
                            "  13.0: levels.meadow_gate: the ladder could not be created\n"
                            "  13.1: switch 0x00020003: met by player 2 (strikes it)\n"
                            "  13.2: Checkpoint activated.\n"
                            "  13.3: shrine 0x0003: met by player 0 (stands in it)\n";
    EXPECT_EQ(std::set<std::string>{"door"}, Kinds_Met_In(log));
}

TEST_F(Journey_Coverage_Test, Every_Enemy_Definition_Is_Placed_And_Met)
{
    Load_World();
    ASSERT_GT(m_definitions.size(), 5u);
    for (const auto& [name, actor_class] : m_definitions) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Stands_In_World(m_world, name)) << "no level of the world places it or what makes it";
        // What another kind makes is met where its maker is.
        if (Made_By.count(name) != 0)
            continue;
        if (Silent_Definitions.count(name) == 0)
            EXPECT_TRUE(Definition_Met(m_world, name)) << "no play test's console tells of it";
        else
            EXPECT_FALSE(Definition_Met(m_world, name)) << "it tells of itself now: take it off the silent list";
    }
}

TEST_F(Journey_Coverage_Test, Every_Boss_Class_Has_A_Definition_Beaten_On_The_Journey)
{
    const Entity_Kinds& kinds = Game_Entity_Kinds();
    ASSERT_GT(kinds.actor_class_count, 0u);
    for (u32 i = 0; i < kinds.actor_class_count; ++i) {
        std::string boss;
        for (const auto& [name, actor_class] : m_definitions)
            if (actor_class == kinds.actor_classes[i].class_id)
                boss = name;
        char id[16];
        std::snprintf(id, sizeof(id), "0x%08X", kinds.actor_classes[i].class_id);
        SCOPED_TRACE(std::string("boss class ") + id + " " + boss);
        ASSERT_FALSE(boss.empty()) << "no definition names this boss class";
        // The last boss is not beaten by blows: the level deals it the last one.
        EXPECT_TRUE(Met(m_world, boss + ": beaten") || Met(m_world, boss + ": the last blow"))
            << "never beaten in a play test";
    }
}

TEST_F(Journey_Coverage_Test, Every_Ability_Is_Granted_On_The_Journey)
{
    for (u32 bit = Player_Ability::at_melee_attack; bit <= Player_Ability::at_special_attack_focus_beam; bit <<= 1) {
        char line[48];
        std::snprintf(line, sizeof(line), ": ability 0x%X gained", bit);
        EXPECT_TRUE(Met(m_world, line)) << "ability bit 0x" << std::hex << bit << " is never granted";
    }
}

TEST_F(Journey_Coverage_Test, Every_Special_Move_Is_Made_On_The_Journey)
{
    for (u32 type = Attack_Params::special_attack_smite; type < Attack_Params::attack_type_none; type <<= 1) {
        ASSERT_TRUE(Attack_Params::Is_Special(type));
        const std::string name = Attack_Params::Special_Name(type);
        const bool made = Met(m_world, std::string(": special move ") + name);
        if (Moves_Not_Yet_Made.count(name) != 0)
            EXPECT_FALSE(made) << name << " is made now: take it off the list of moves not yet made";
        else
            EXPECT_TRUE(made) << name << " is never made";
    }
}
