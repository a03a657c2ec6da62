// The sample world's particle entries read from the data's own description: every effect the game
// fires by number, and every one the levels name, is an effect with something to draw.
#include "Core/MiniMD5.h"
#include "Game/World/Particle_Manager.h"
#include "Packer.h"
#include "System/Game_Resources.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::u32;

namespace {

struct Particle_Entry {
    std::string name;  ///< as the description gives it ("name" or id:0x...)
    std::string block; ///< the block it names
};

std::string Read_Data_File(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The particle entries (category 5) of a description file and of the files it includes.
void Collect_Particle_Entries(const std::string& dir, const std::string& file, std::vector<Particle_Entry>& out)
{
    std::istringstream lines(Read_Data_File(dir + "/" + file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "include") {
            std::string name;
            words >> name;
            Collect_Particle_Entries(dir, name, out);
        } else if (word == "entry") {
            std::string category;
            Particle_Entry entry;
            words >> category >> entry.name >> entry.block;
            if (category == "5")
                out.push_back(entry);
        }
    }
}

u32 Entry_Id(const std::string& name)
{
    if (name.rfind("id:", 0) == 0)
        return u32(std::strtoul(name.c_str() + 3, nullptr, 0));
    return Generate_MiniMD5(name.substr(1, name.size() - 2).c_str());
}

// A four-character tag as the packer numbers it, first character highest.
u32 Tag(const char* four) { return u32(four[0]) << 24 | u32(four[1]) << 16 | u32(four[2]) << 8 | u32(four[3]); }

u32 Payload_U32(const JQZ_Packer::Packed_Block& block, size_t at)
{
    if (block.m_payload.size() < at + 4)
        return 0;
    return u32(block.m_payload[at]) | u32(block.m_payload[at + 1]) << 8 | u32(block.m_payload[at + 2]) << 16 |
           u32(block.m_payload[at + 3]) << 24;
}

class World_Particle_Data_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* data = std::getenv("TESSERY_DATA_DIR");
        const char* generated = std::getenv("TESSERY_GENERATED_DATA_DIR");
        const char* effects = std::getenv("TESSERY_EFFECTS_DIR");
        ASSERT_TRUE(data && generated && effects);
        JQZ_Packer::Pack_Result packed;
        ASSERT_TRUE(JQZ_Packer::Pack_Description(Read_Data_File(std::string(data) + "/stream.txt"), data, packed,
                                                 {generated, effects}))
            << packed.m_error;
        for (JQZ_Packer::Packed_Block& block : packed.m_blocks)
            m_blocks[block.m_name] = std::move(block);
        Collect_Particle_Entries(data, "stream.txt", m_entries);
        ASSERT_FALSE(m_entries.empty());
    }

    /// Why the entry's effect draws nothing; empty when it has an emitter.
    std::string Fault_Of(const Particle_Entry& entry) const
    {
        const auto found = m_blocks.find(entry.block);
        if (found == m_blocks.end())
            return "no block " + entry.block;
        if (found->second.m_tag != Tag("PRTC"))
            return entry.block + " is no particle effect";
        // The effect's header: a word, then the offsets of its first emitter and of their end.
        if (Payload_U32(found->second, 4) == Payload_U32(found->second, 8))
            return entry.block + " has no emitter";
        return "";
    }

    /// The cycles of the first emitter of the effect named by entry (0 or less: endless); 1 when
    /// there is none.
    int First_Emitter_Cycles(const Particle_Entry& entry) const
    {
        const auto found = m_blocks.find(entry.block);
        if (found == m_blocks.end() || !Fault_Of(entry).empty())
            return 1;
        // The emitter record: render type, material, texture, texture id, cycle time, then its cycles.
        return int(Payload_U32(found->second, Payload_U32(found->second, 4) + 20));
    }

    std::map<std::string, JQZ_Packer::Packed_Block> m_blocks;
    std::vector<Particle_Entry> m_entries;
};

} // namespace

TEST_F(World_Particle_Data_Test, Every_Particle_Entry_Names_An_Effect_With_An_Emitter)
{
    for (const Particle_Entry& entry : m_entries)
        EXPECT_EQ("", Fault_Of(entry)) << entry.name;
}

// The effects the game keeps loaded and fires by their number are all in the data, so none of them
// is made from missing data when a level starts.
TEST_F(World_Particle_Data_Test, Every_Numbered_Particle_Effect_Has_An_Entry)
{
    std::map<u32, const Particle_Entry*> by_id;
    for (const Particle_Entry& entry : m_entries)
        by_id[Entry_Id(entry.name)] = &entry;
    for (u32 resource = Particle_Manager::first_particle_resource; resource <= Particle_Manager::last_particle_resource;
         ++resource) {
        const u32 id = Get_Game_Resource(resource);
        if (id == 0)
            continue;
        const auto found = by_id.find(id);
        EXPECT_NE(found, by_id.end()) << "game resource " << resource;
    }
}

// The effects the game starts, keeps where it wants them and stops itself: the marker over the player
// who holds the flow and the rubble under a player on a crumbling floor. A burst that plays once
// would vanish a moment after it starts while the game still holds it.
TEST_F(World_Particle_Data_Test, The_Effects_Held_Until_Stopped_Are_Endless)
{
    std::map<u32, const Particle_Entry*> by_id;
    for (const Particle_Entry& entry : m_entries)
        by_id[Entry_Id(entry.name)] = &entry;
    const u32 held[] = {94, 95, 178};
    for (u32 resource : held) {
        const auto found = by_id.find(Get_Game_Resource(resource));
        ASSERT_NE(found, by_id.end()) << "game resource " << resource;
        EXPECT_LE(First_Emitter_Cycles(*found->second), 0) << "game resource " << resource << ": " << found->second->block;
    }
}
