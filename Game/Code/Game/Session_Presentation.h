// Session_Presentation: what the running game asks of presentation (HUD, screen transitions, the
// game's views, screen effects) and the maker of its HUD and effects; the user interface implements them.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Game/Entities/Core/Level_Sinks.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Mesh_Batch_Manager;
}
class Arcade_Score;
struct Level_Services;

/// The HUD as the session drives it: the sink gameplay sees and the session's own calls.
class Session_Hud : public Hud_Sink {
public:
    /// Tips the game shows.
    enum Tip : JQZ_ORVO::u32 { tip_savepoint_hit = 25, tip_checkpoint = 26, tip_shown_three_times = 44, tip_never = 70 };

    /// The level whose players the HUD shows (null: none).
    virtual void Set_Level(const Level_Services* level) = 0;
    /// The level starts again: every status is shown anew.
    virtual void Level_Reset() = 0;
    /// Once per frame of play (hidden while a cutscene runs).
    virtual void Update(float dt, bool hidden) = 0;
    virtual void Clear_Tips() = 0;
    /// The level's objects are gone: so are the markers they placed.
    virtual void Clear_Map_Markers() = 0;
    /// After the score's update each frame of play: what it shows is drawn (nothing by default).
    virtual void Draw_Score(const Arcade_Score& score) { (void)score; }
};

/// The screen effects as the session drives them besides what gameplay starts.
class Session_Screen_Effects : public Screen_Effects {
public:
    /// Stops every timed effect and applies the current configs (level creation and destruction).
    virtual void Reset_All() = 0;
    /// The level's bloom config.
    virtual void Set_Level_Bloom(JQZ_ORVO::u32 bloom_id) = 0;
};

/// The wipes between levels and screens.
class Screen_Transition {
public:
    virtual ~Screen_Transition() = default;
    /// Starts effect (0 to 5) forwards or reversed; the seconds the caller waits (0 when instant).
    virtual float Start_Effect(int effect, bool reversed, bool instant) = 0;
    /// Every effect instantly to its end.
    virtual void Reset_All() = 0;
};

/// The views that show the game's level layers.
class Game_Views {
public:
    virtual ~Game_Views() = default;
    /// Per gameplay step unless a popup holds the game.
    virtual void Update_Game_Levels(float dt) = 0;
    /// Per rendered frame during unpaused gameplay.
    virtual void Update_Game_Levels_Post(float dt) = 0;
    /// Slot view shows through the camera provider registered under provider_id.
    virtual void Set_View_Camera(JQZ_ORVO::u32 view, JQZ_ORVO::u32 provider_id) = 0;
    /// Slot view shows the scene of level level_id; clear_depth clears depth first.
    virtual void Set_View_Level(JQZ_ORVO::u32 view, JQZ_ORVO::u32 level_id, bool gameplay, bool clear_depth) = 0;
    /// The front view shows the colour-key level level_id; depth is the fog window's length.
    virtual void Set_Front_View_Scene(JQZ_ORVO::u32 level_id, float depth) = 0;
    /// 0 menus without updates, 1 game, 2 menus.
    virtual void Set_View_Mode(JQZ_ORVO::s32 mode) = 0;
    /// The batched meshes of the game's views.
    virtual JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* Get_Mesh_Batch_Manager() const = 0;
};

/// Makes the presentation parts a running game owns.
class Session_Presentation {
public:
    virtual ~Session_Presentation() = default;
    virtual void Create_Hud(JQZ_ORVO::Owner_Ptr<Session_Hud>& out, bool coop) = 0;
    virtual void Create_Screen_Effects(JQZ_ORVO::Owner_Ptr<Session_Screen_Effects>& out) = 0;
};

/// A HUD that shows nothing: a game made where no presentation is registered (tools, tests).
class Null_Session_Hud final : public Null_Hud_Calls<Session_Hud> {
public:
    void Set_Level(const Level_Services*) override {}
    void Level_Reset() override {}
    void Update(float, bool) override {}
    void Clear_Tips() override {}
    void Clear_Map_Markers() override {}
};

/// Screen effects that do nothing, beside the null HUD.
class Null_Session_Screen_Effects final : public Null_Screen_Effect_Calls<Session_Screen_Effects> {
public:
    void Reset_All() override {}
    void Set_Level_Bloom(JQZ_ORVO::u32) override {}
};

// The current game context's parts, or null.
Session_Presentation* Get_Session_Presentation();
Screen_Transition* Get_Screen_Transition();
Game_Views* Get_Game_Views();
