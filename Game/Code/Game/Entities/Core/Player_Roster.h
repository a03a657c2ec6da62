// Player_Roster: the level's players as the world sees them (bullets, cameras, enemies); the
// player manager implements it.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Player_Contact;
class Player_Manager;

class Player_Roster {
public:
    static constexpr JQZ_ORVO::u32 max_players = 2;

    virtual JQZ_ORVO::u32 Get_Player_Count() const = 0;
    /// Player index (0 or 1), null when there is none.
    virtual Player_Contact* Get_Player_Contact(JQZ_ORVO::u32 index) const = 0;
    /// This machine's player (the first when undefined), null without players.
    virtual Player_Contact* Get_Local_Player_Contact() const = 0;
    virtual bool Is_Coop() const = 0;
    /// How much the players' health asks for a dropped health pack (see Health_Drop_Factor).
    virtual float Get_Health_Factor() const = 0;
    /// Where the camera of player index looks; false without that player.
    virtual bool Get_Camera_Focus(JQZ_ORVO::u32 index, JQZ_ORVO::Vec2& out) const = 0;
    /// Whether any player's collision box overlaps box.
    virtual bool Is_Any_Player_In_Box(const JQZ_ORVO::AA_Box_2D& box) const = 0;
    /// The roster as the game's player manager, null for any other roster.
    virtual Player_Manager* Get_Player_Manager() { return nullptr; }

protected:
    ~Player_Roster() = default;
};
