// Player_Swords: a player's eight sword scenes, the one its player, flow and weapon choose, and its glow.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Mtx44.h"

class Protoscene_Helper;
struct Level_Services;

/// The swords a player can hold: one scene per entry, made from the global resources, of which one
/// (the active entry) is shown while a blade is swung and placed on the figure's sword bone.
class Player_Swords {
public:
    static constexpr JQZ_ORVO::u32 sword_cnt = 8;
    /// Entries 0-2 are the first player's (neutral, light, dark), 3-5 the second's, 6-7 the turbo
    /// weapon's (light, dark).
    static constexpr JQZ_ORVO::u32 turbo_entry = 6;

    /// The scenes come from level's scene source (none without a level).
    explicit Player_Swords(const Level_Services* level);
    ~Player_Swords();
    Player_Swords(const Player_Swords&) = delete;
    Player_Swords& operator=(const Player_Swords&) = delete;

    /// The game resource entry i is made from.
    static JQZ_ORVO::u32 Resource_Of(JQZ_ORVO::u32 entry);
    /// The entry of a player (index 1 takes the second set), its flow (-1, 0, 1) and weapon.
    static JQZ_ORVO::u32 Choose(JQZ_ORVO::u32 player_index, JQZ_ORVO::s32 flow, bool turbo);

    /// Makes entry the active sword; it takes over the shown state of the one before. False when
    /// nothing changed.
    bool Select(JQZ_ORVO::u32 entry);
    JQZ_ORVO::u32 Get_Active() const { return m_active; }
    /// Shows or hides the active sword.
    void Show(bool shown);
    bool Is_Shown() const { return m_shown; }
    /// How far a full glow brightens the blade towards white.
    static constexpr float glow_strength = 0.25f;

    /// The glow (0 to 1): the active sword is brightened by glow_strength x alpha in its add colour.
    void Set_Tint(float alpha);
    float Get_Tint() const { return m_tint; }
    /// Places the active sword (its root on the hilt, its y axis along the blade).
    void Place(const JQZ_ORVO::Mtx44& world);
    /// Scene of entry i (never null; it draws nothing when its resource could not be instanced).
    const Protoscene_Helper& Get_Sword(JQZ_ORVO::u32 i) const { return *m_swords[i]; }

private:
    void Apply(JQZ_ORVO::u32 entry);

    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_swords[sword_cnt];
    JQZ_ORVO::u32 m_active = 0;
    bool m_shown = false;
    float m_tint = 0.0f;
};
