// Installed_Texts: a language of a few texts, by string id name, installed for one test.
#pragma once

#include "Localization/Tag_DB.h"
#include "System/Localization/Localization_Ids.h"
#include "Text_Block_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

/// Installs the texts as the current language; the tag database is reset when it goes.
class Installed_Texts {
public:
    /// {string id name, text} pairs.
    using Texts = std::vector<std::pair<const char*, std::string>>;

    explicit Installed_Texts(const Texts& texts)
    {
        using L10n::Tag_DB;
        Tag_DB::Reset();
        Tag_DB::Set_Table_Size(JQZ_ORVO::u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
        std::vector<JQZ_ORVO::u8> bytes;
        for (const auto& [name, text] : texts) {
            const JQZ_ORVO::s32 id = Localization_Ids::Find_String_Id(name);
            EXPECT_GE(id, 0) << name;
            JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(JQZ_ORVO::u32(id)), text);
        }
        Tag_DB::Add_Language_Block(7, new L10n::Language_Text_Block(bytes));
        Tag_DB::Set_Language(7);
    }
    ~Installed_Texts() { L10n::Tag_DB::Reset(); }
    Installed_Texts(const Installed_Texts&) = delete;
    Installed_Texts& operator=(const Installed_Texts&) = delete;
};
