// The built stream's block ids: the description packed again in memory.
#include "Built_Blocks.h"

#include "Localization/Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace Built_Blocks {

// Reads the description text and packs it in memory, which gives each block its id, name and
// payload; the other functions here search that list. The generated and effects folders are passed
// as further places beside the data folder. Failures are added to the running test without
// stopping it, so a caller has to check for an empty result.
std::vector<JQZ_Packer::Packed_Block> Of_The_Description()
{
    const char* data = getenv("TESSERY_DATA_DIR");
    const char* generated = getenv("TESSERY_GENERATED_DATA_DIR");
    const char* effects = getenv("TESSERY_EFFECTS_DIR");
    if (!data || !generated || !effects) {
        ADD_FAILURE() << "TESSERY_DATA_DIR, TESSERY_GENERATED_DATA_DIR and TESSERY_EFFECTS_DIR must name the data's folders";
        return {};
    }
    std::ifstream in(std::string(data) + "/stream.txt");
    std::stringstream text;
    text << in.rdbuf();
    JQZ_Packer::Pack_Result packed;
    if (!JQZ_Packer::Pack_Description(text.str(), data, packed, {generated, effects})) {
        ADD_FAILURE() << packed.m_error;
        return {};
    }
    return packed.m_blocks;
}

// A linear search in which the first block of that name wins. The added failure does not end the
// test, so the caller carries on with 0.
JQZ_ORVO::u32 Id_Of(const std::vector<JQZ_Packer::Packed_Block>& blocks, const std::string& name)
{
    for (const JQZ_Packer::Packed_Block& block : blocks)
        if (block.m_name == name)
            return block.m_id;
    ADD_FAILURE() << "no block " << name;
    return 0;
}

// The order matters: Load_Language_Texts uses one index for both this array and the language
// table, so a swapped pair would file a text under the wrong language's key.
const char* const Language_Block_Names[5] = {"strings_de", "strings_en", "strings_es", "strings_fr", "strings_it"};

namespace {

// The language blocks as packed from the description, by language key.
class Built_Language_Source final : public Languages::Language_Block_Source {
public:
    JQZ_ORVO::Ref_Ptr<L10n::Language_Text_Block> Get_Language_Block(JQZ_ORVO::s32 key) override
    {
        auto it = blocks.find(key);
        return it == blocks.end() ? JQZ_ORVO::Ref_Ptr<L10n::Language_Text_Block>() : it->second;
    }
    std::map<JQZ_ORVO::s32, JQZ_ORVO::Ref_Ptr<L10n::Language_Text_Block>> blocks;
};

} // namespace

// Collects the five blocks first and touches the database only when all are there, so a failure
// leaves the earlier texts in place.
bool Load_Language_Texts(const std::vector<JQZ_Packer::Packed_Block>& blocks)
{
    static_assert(Languages::Language_Count == 5, "one block name a language");
    Built_Language_Source source;
    for (JQZ_ORVO::s32 i = 0; i < Languages::Language_Count; ++i)
        for (const JQZ_Packer::Packed_Block& block : blocks)
            if (block.m_name == Language_Block_Names[i])
                source.blocks[Languages::g_language_table[i].key] = new L10n::Language_Text_Block(block.m_payload);
    // The map holds one entry a key, so its size counts the languages found: with "strings_it"
    // absent it is 4, not 5, and the load is refused. A repeated block name replaces the earlier
    // entry and does not raise the count.
    if (source.blocks.size() != size_t(Languages::Language_Count)) {
        ADD_FAILURE() << "the description lacks a language block";
        return false;
    }
    // The reset and the table size come before the texts, which are loaded into the table set up
    // here.
    L10n::Tag_DB::Reset();
    L10n::Tag_DB::Set_Table_Size(JQZ_ORVO::u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    Languages::Load_Language_Texts(source);
    return true;
}

} // namespace Built_Blocks
