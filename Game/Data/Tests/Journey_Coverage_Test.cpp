// What the recorded journey meets, against what the game can make: every level-object kind of the
// entity creators' table, every enemy definition, every boss class, every ability bit and every
// special move must stand in the world's data and be met in the play tests' runs. The kinds come
// from the code's own tables; the world from the level scripts and the entity definitions of the
// data folder; what was met from the consoles the play tests keep (TESSERY_PLAY_LOG_DIR), which
// CTest runs before this test.
#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Entity_Kinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

std::string Read_All(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kinds no level names, made by the code of another kind when that one runs: met where it is.
const std::map<std::string, std::string> Made_By = {
    // The wall a gate puts up so that enemies do not walk through it.
    {"enemy_col_box", "transition"},
    // The rocks a boulder rain drops.
    {"boulder", "boulder_rain"},
    // The last boss makes its wheels' nodes, and each node its beam.
    {"boss_chaos_node", "entities.chaos"},
    {"chaos_beam", "boss_chaos_node"},
    // The bomb turrets' bombs.
    {"drop_bomb", "turret"},
};

// Enemy definitions whose actors write nothing to the console: met in the levels that place them.
const std::set<std::string> Silent_Definitions = {"entities.drifter", "entities.walker"};

// Special moves no recorded play makes yet, each with why (none now: the hub's pad gives the dash).
const std::map<std::string, std::string> Moves_Not_Yet_Made = {};

// Kinds the journey does not meet yet, each with why.
const std::map<std::string, std::string> Not_Yet_Met = {
    // A level object with no behaviour of its own: the levels' animated scenery is placed through
    // the decoration spawner, and no level asks for this class by name.
    {"anim_deco", "no level places one"},
};

class Journey_Coverage_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* data = std::getenv("TESSERY_DATA_DIR");
        const char* logs = std::getenv("TESSERY_PLAY_LOG_DIR");
        ASSERT_NE(nullptr, data) << "TESSERY_DATA_DIR names the world's data folder";
        ASSERT_NE(nullptr, logs) << "TESSERY_PLAY_LOG_DIR names the play tests' kept consoles";
        // What each level's scripts name: every quoted name, of which the kinds are picked out.
        const std::regex quoted("\"([A-Za-z0-9_.]+)\"");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(data) / "Levels")) {
            const std::string file = entry.path().filename().string();
            if (entry.path().extension() != ".lua" || file.rfind("levels.", 0) != 0)
                continue;
            const std::string level = file.substr(0, file.find('.', 7));
            const std::string text = Read_All(entry.path());
            for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m)
                m_named[level].insert((*m)[1].str());
        }
        // The entity definitions: each actor type and the actor class it names, if any.
        const std::string defs = Read_All(fs::path(data) / "Scripts" / "system.entity_defs.lua");
        const std::regex actor_type("actor_type = \"([^\"]+)\"");
        const std::regex actor_class("actor_class = \"([^\"]+)\"");
        std::string last;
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
        // The consoles of every play test's runs.
        size_t count = 0;
        if (fs::is_directory(logs))
            for (const fs::directory_entry& entry : fs::directory_iterator(logs))
                if (entry.path().extension() == ".log") {
                    m_log += Read_All(entry.path());
                    ++count;
                }
        ASSERT_GT(count, 0u) << "no play test's console in " << logs << ": run the play tests first";
        for (const auto& [level, names] : m_named)
            if (Met(level + ": entered"))
                m_entered.insert(level);
    }

    bool Met(const std::string& text) const { return m_log.find(text) != std::string::npos; }

    // The levels whose scripts name it.
    std::set<std::string> Levels_Naming(const std::string& name) const
    {
        std::set<std::string> levels;
        for (const auto& [level, names] : m_named)
            if (names.count(name) != 0)
                levels.insert(level);
        return levels;
    }

    // Named by a level the journey entered.
    bool Met_In_A_Level(const std::string& name) const
    {
        for (const std::string& level : Levels_Naming(name))
            if (m_entered.count(level) != 0)
                return true;
        return false;
    }

    // An enemy or boss definition is met when its lines stand in a console ("entities.walker: ...").
    bool Definition_Met(const std::string& name) const { return Met(name + ": "); }

    std::map<std::string, std::set<std::string>> m_named;
    std::map<std::string, JQZ_ORVO::u32> m_definitions;
    std::set<std::string> m_entered;
    std::string m_log;
};

} // namespace

TEST_F(Journey_Coverage_Test, Every_Level_Object_Kind_Stands_In_A_Level_The_Journey_Enters)
{
    const Entity_Kinds& kinds = Game_Entity_Kinds();
    ASSERT_GT(kinds.built_in_count, 20u);
    for (JQZ_ORVO::u32 i = 0; i < kinds.built_in_count; ++i) {
        // The classes known by key only are also listed by name (the scripts name them so).
        if (kinds.built_ins[i].name == nullptr)
            continue;
        const std::string kind = kinds.built_ins[i].name;
        SCOPED_TRACE(kind);
        if (Not_Yet_Met.count(kind) != 0) {
            EXPECT_TRUE(Levels_Naming(kind).empty()) << "now placed: take it off the list of kinds not yet met";
            continue;
        }
        const auto maker = Made_By.find(kind);
        if (maker != Made_By.end()) {
            const std::string& by = maker->second;
            const bool met = by.rfind("entities.", 0) == 0 ? Definition_Met(by) : Met_In_A_Level(by) || Made_By.count(by) != 0;
            EXPECT_TRUE(met) << "made by " << by << ", which the journey does not meet";
            continue;
        }
        EXPECT_FALSE(Levels_Naming(kind).empty()) << "no level of the world places it";
        EXPECT_TRUE(Met_In_A_Level(kind)) << "placed only in levels no play test enters";
    }
}

TEST_F(Journey_Coverage_Test, Every_Enemy_Definition_Is_Placed_And_Met)
{
    ASSERT_GT(m_definitions.size(), 5u);
    for (const auto& [name, actor_class] : m_definitions) {
        SCOPED_TRACE(name);
        const auto maker = Made_By.find(name);
        if (maker != Made_By.end()) {
            EXPECT_TRUE(Met_In_A_Level(maker->second)) << "made by " << maker->second << ", which the journey does not meet";
            continue;
        }
        EXPECT_FALSE(Levels_Naming(name).empty()) << "no level of the world places it";
        EXPECT_TRUE(Met_In_A_Level(name)) << "placed only in levels no play test enters";
        if (Silent_Definitions.count(name) == 0)
            EXPECT_TRUE(Definition_Met(name)) << "no play test's console tells of it";
        else
            EXPECT_FALSE(Definition_Met(name)) << "it tells of itself now: take it off the silent list";
    }
}

TEST_F(Journey_Coverage_Test, Every_Boss_Class_Has_A_Definition_Beaten_On_The_Journey)
{
    const Entity_Kinds& kinds = Game_Entity_Kinds();
    ASSERT_GT(kinds.actor_class_count, 0u);
    for (JQZ_ORVO::u32 i = 0; i < kinds.actor_class_count; ++i) {
        std::string boss;
        for (const auto& [name, actor_class] : m_definitions)
            if (actor_class == kinds.actor_classes[i].class_id)
                boss = name;
        char id[16];
        std::snprintf(id, sizeof(id), "0x%08X", kinds.actor_classes[i].class_id);
        SCOPED_TRACE(std::string("boss class ") + id + " " + boss);
        ASSERT_FALSE(boss.empty()) << "no definition names this boss class";
        // The last boss is not beaten by blows: the level deals it the last one.
        EXPECT_TRUE(Met(boss + ": beaten") || Met(boss + ": the last blow")) << "never beaten in a play test";
    }
}

TEST_F(Journey_Coverage_Test, Every_Ability_Is_Granted_On_The_Journey)
{
    for (JQZ_ORVO::u32 bit = Player_Ability::at_melee_attack; bit <= Player_Ability::at_special_attack_focus_beam;
         bit <<= 1) {
        char line[48];
        std::snprintf(line, sizeof(line), ": ability 0x%X gained", bit);
        EXPECT_TRUE(Met(line)) << "ability bit 0x" << std::hex << bit << " is never granted";
    }
}

TEST_F(Journey_Coverage_Test, Every_Special_Move_Is_Made_On_The_Journey)
{
    for (JQZ_ORVO::u32 type = Attack_Params::special_attack_smite; type < Attack_Params::attack_type_none; type <<= 1) {
        ASSERT_TRUE(Attack_Params::Is_Special(type));
        const std::string name = Attack_Params::Special_Name(type);
        const bool made = Met(std::string(": special move ") + name);
        if (Moves_Not_Yet_Made.count(name) != 0)
            EXPECT_FALSE(made) << name << " is made now: take it off the list of moves not yet made";
        else
            EXPECT_TRUE(made) << name << " is never made";
    }
}
