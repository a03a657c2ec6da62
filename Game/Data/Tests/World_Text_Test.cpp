// The built world's language blocks: every tutorial and story popup has its title and each page's
// text in every language (a missing string shows the text database's placeholder on screen).
#include "Built_Blocks.h"

#include "Game/Tutorial_Popups.h"
#include "Localization/Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using L10n::Language_Text_Block;
using L10n::Tag_DB;

namespace {

// The language blocks as packed from the description, by language key.
class Built_Language_Source final : public Languages::Language_Block_Source {
public:
    Ref_Ptr<Language_Text_Block> Get_Language_Block(s32 key) override
    {
        auto it = blocks.find(key);
        return it == blocks.end() ? Ref_Ptr<Language_Text_Block>() : it->second;
    }
    std::map<s32, Ref_Ptr<Language_Text_Block>> blocks;
};

} // namespace

TEST(World_Text_Test, Every_Popup_Has_Its_Title_And_Pages_In_Every_Language)
{
    const std::vector<JQZ_Packer::Packed_Block> blocks = Built_Blocks::Of_The_Description();
    ASSERT_FALSE(blocks.empty());
    const char* const block_names[Languages::Language_Count] = {"strings_de", "strings_en", "strings_es", "strings_fr",
                                                                "strings_it"};
    Built_Language_Source source;
    for (s32 i = 0; i < Languages::Language_Count; ++i)
        for (const JQZ_Packer::Packed_Block& block : blocks)
            if (block.m_name == block_names[i])
                source.blocks[Languages::g_language_table[i].key] = new Language_Text_Block(block.m_payload);
    ASSERT_EQ(size_t(Languages::Language_Count), source.blocks.size());

    Tag_DB::Reset();
    Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
    Languages::Load_Language_Texts(source);
    const std::string missing = "MISSING_FROM_DB!";
    for (s32 popup = 0; popup < Tutorial_Popup_Count; ++popup) {
        const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(popup);
        std::vector<s32> ids = {row.title};
        for (s32 page = 0; page < row.pages; ++page)
            ids.push_back(row.body + page);
        for (s32 i = 0; i < Languages::Language_Count; ++i)
            for (s32 id : ids)
                EXPECT_NE(missing, Tag_DB::Get_Text_In_Language(Languages::g_language_table[i].key, u32(id), false))
                    << block_names[i] << ": " << Localization_Ids::Get_Name(id) << " (popup " << popup << ")";
    }
    Tag_DB::Reset();
}
