// Level_Obj_Hooks: what level objects ask of the running game, answered from the level's own parts.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"

struct Level_Services;
class Player_Actor;

/// The game's answer to level objects: the mode of play, the local players' boxes and collected
/// marks, and the HUD's tips. It reads the level's context at each call, so one object serves
/// every level the game builds on that context.
class Level_Obj_Hooks : public Level_Obj_Services {
public:
    explicit Level_Obj_Hooks(const Level_Services& level) : m_level(level) {}

    bool Is_Story() override;
    bool Get_Local_Player_Box(JQZ_ORVO::u32 index, JQZ_ORVO::AA_Box_2D& out) override;
    bool Mark_Collected(JQZ_ORVO::u32 index, JQZ_ORVO::s32 tutorial_id) override;
    bool Mark_Player_Collected(JQZ_ORVO::u32 player_index, JQZ_ORVO::s32 bit) override;
    void Queue_Tip_Id(JQZ_ORVO::s32 tip_id) override;
    void Show_Tip(JQZ_ORVO::s32 tip_id) override;

private:
    /// Local player index 0 is this machine's player; index 1 a second player on the same
    /// machine, which an online game never has.
    Player_Actor* Local_Player(JQZ_ORVO::u32 index) const;

    const Level_Services& m_level;
};
