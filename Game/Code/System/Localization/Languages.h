// The five languages of the game: their table, the choice at start-up, switching and text loading.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Localization/Tag_DB.h"

namespace Languages {

/// One row of the language table.
struct Language_Row {
    /// Key of the language's text block.
    JQZ_ORVO::s32 key;
    /// Primary language id (the low 8 bits of a Windows LANGID) that selects the row.
    JQZ_ORVO::s32 system_id;
    /// The online platform's name of the language.
    const char* online_name;
};

/// Rows of the language table.
constexpr JQZ_ORVO::s32 Language_Count = 5;
/// German, English, Spanish, French, Italian (keys 6 to 10).
extern const Language_Row g_language_table[Language_Count];

/// Hands out the text block of a language key (empty when there is none).
class Language_Block_Source {
public:
    virtual ~Language_Block_Source() = default;
    /// The block stored under key.
    virtual JQZ_ORVO::Ref_Ptr<L10n::Language_Text_Block> Get_Language_Block(JQZ_ORVO::s32 key) = 0;
};

/// Makes index (0 to 4) current and fills the tag database from its block; other values are ignored.
void Set_Language(JQZ_ORVO::s32 index);
/// The current language index (0 at program start).
JQZ_ORVO::s32 Get_Language();
/// Selects (current + delta + 5) mod 5; delta is not 0.
void Cycle_Language(JQZ_ORVO::s32 delta);
/// Logs "Debug changing language to next" and cycles by +1.
void Debug_Next_Language();
/// The index of the first row with key, 0 when none has it.
JQZ_ORVO::s32 Find_Language_Index(JQZ_ORVO::s32 key);
/// The primary language id of a POSIX locale name ("fr_CA.UTF-8" -> 12); 0 when not known.
JQZ_ORVO::s32 Locale_Language_Id(const char* locale);
/// The language index for the online platform's language name (null: no platform) and the
/// user's locale name (null or empty: none): the online name when it is one of the five, else
/// the locale's language when it is one of the five, else English.
JQZ_ORVO::s32 Detect_Language(const char* online_language, const char* locale);
/// Detect_Language with the running online platform's language and the first set of LC_ALL,
/// LC_MESSAGES and LANG.
JQZ_ORVO::s32 Detect_System_Language();
/// Set_Language (Detect_System_Language ()).
void Select_System_Language();
/// Hands every row's block, in table order, to the tag database under the row's key.
void Load_Language_Texts(Language_Block_Source& source);

} // namespace Languages
