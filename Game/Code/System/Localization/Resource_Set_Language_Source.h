// Resource_Set_Language_Source: the language text blocks of a resource set.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Resources/Resource_Set.h"
#include "System/Localization/Languages.h"

/// Hands out the raw-data block that a resource set requested under game resource number key (the
/// language keys 6 to 10 are the numbers of the five "strings_xx.loc" blocks), copied into a text block.
class Resource_Set_Language_Source final : public Languages::Language_Block_Source {
public:
    explicit Resource_Set_Language_Source(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set);
    /// Empty when the set did not request that block, or it is not loaded.
    JQZ_ORVO::Ref_Ptr<L10n::Language_Text_Block> Get_Language_Block(JQZ_ORVO::s32 key) override;

private:
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> m_set;
};
