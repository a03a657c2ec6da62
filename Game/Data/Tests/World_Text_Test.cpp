// The built world's language blocks: every tutorial and story popup has its title and each page's
// text in every language (a missing string shows the text database's placeholder on screen).
#include "Built_Blocks.h"

#include "Game/Tutorial_Popups.h"
#include "Localization/Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <string>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using L10n::Tag_DB;

TEST(World_Text_Test, Every_Popup_Has_Its_Title_And_Pages_In_Every_Language)
{
    const std::vector<JQZ_Packer::Packed_Block> blocks = Built_Blocks::Of_The_Description();
    ASSERT_FALSE(blocks.empty());
    ASSERT_TRUE(Built_Blocks::Load_Language_Texts(blocks));
    const std::string missing = "MISSING_FROM_DB!";
    for (s32 popup = 0; popup < Tutorial_Popup_Count; ++popup) {
        const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(popup);
        std::vector<s32> ids = {row.title};
        for (s32 page = 0; page < row.pages; ++page)
            ids.push_back(row.body + page);
        for (s32 i = 0; i < Languages::Language_Count; ++i)
            for (s32 id : ids)
                EXPECT_NE(missing, Tag_DB::Get_Text_In_Language(Languages::g_language_table[i].key, u32(id), false))
                    << Built_Blocks::Language_Block_Names[i] << ": " << Localization_Ids::Get_Name(id) << " (popup "
                    << popup << ")";
    }
    Tag_DB::Reset();
}
