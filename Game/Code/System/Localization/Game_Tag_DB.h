// The game's tag resolver: action glyphs by the chosen control preset, and symbol pictures.
#pragma once

#include "Localization/Tag_DB.h"

/// Resolves "CONTROL_..." tags to both styles' glyphs of the player's button, "TITLE_SCREEN_START",
/// and the symbol tags; anything else reads "?UNKNOWN_TAG?". The text lives until the next tag.
class Game_Tag_DB final : public L10n::Tag_DB {
public:
    const char* Resolve_Tag(const char* tag) override;

private:
    char m_buffer[8]; // two glyphs and the slash between them
};

/// The control preset the player chose (the saved option; 0 without a save object).
JQZ_ORVO::s32 Get_Chosen_Control_Preset();
