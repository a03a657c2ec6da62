// Hud_Overlay: the in-game HUD: the "hud" movie's player and boss status, and the queue of tips.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Listener.h"
#include "Game/Hud/Arcade_Score_Drawing.h"
#include "Game/Entities/Player/Player_Events.h"
#include "K_Olva/Vec2.h"
#include "Game/Session_Presentation.h"
#include "Scripting/Support/Menu_Layout.h"

#include <string>
#include <vector>

class Event_Manager;
class Flash_Overlay;
struct Level_Services;
class Hud_Counter;

namespace JQZ_Ombrelite_Jul_2007 {
class Font_Object;
class Screen_Quad;
}

/// The operations of the HUD that the game calls.
class Hud_Overlay : public Session_Hud {
public:
    static constexpr int Max_Tips = 8;
    static constexpr JQZ_ORVO::s32 Tip_Audio_Event = 102;
    /// The tip box's texture id.
    static constexpr JQZ_ORVO::u32 Tip_Background_Key = 0xD040B415;
    static constexpr JQZ_ORVO::u32 Max_Tip_Chars = 256;

    /// Opens the "hud" movie when a Flash manager exists.
    explicit Hud_Overlay(bool coop);
    ~Hud_Overlay() override;
    Hud_Overlay(const Hud_Overlay&) = delete;
    Hud_Overlay& operator=(const Hud_Overlay&) = delete;

    /// Shows or hides the movie's display.
    void Set_Visible(bool visible) override;
    bool Is_Visible() const { return m_visible; }
    /// The level starts again: the movie resets and every status is sent anew.
    void Level_Reset() override;
    /// Once per frame of play: status to the movie, then the tip queue.
    void Update(float dt, bool hidden) override;
    void Clear_Tips() override;
    void Clear_Map_Markers() override;
    /// The arcade score in the HUD's layer.
    void Draw_Score(const Arcade_Score& score) override;
    /// Gives a HUD tip once per player (0xFF: the local player); only the local player's tips show.
    void Show_Tip(JQZ_ORVO::u32 tip, JQZ_ORVO::u32 player) override;
    /// Shows a HUD tip on this machine: tip 70 never, tip 44 at most three times; arcade play
    /// leaves out the tips that do not fit it.
    void Queue_Tip_Id(JQZ_ORVO::u32 tip) override;
    /// True once player has been given tip.
    bool Was_Tip_Given(JQZ_ORVO::u32 tip, JQZ_ORVO::u32 player) const;
    /// Queues a text; a text already queued, or a ninth, is dropped.
    void Queue_Tip(const char* text) override;
    /// Queues the text of a localised text id.
    void Queue_Tip_Text_Id(JQZ_ORVO::u32 text_id) override;
    /// The boss bar: active, health of maximum, the name's text id.
    void Set_Boss_Status(bool active, float health, float health_max, JQZ_ORVO::u32 name_text_id) override;
    bool Is_Coop() const { return m_coop; }

    /// Half the side of a map marker's icon, in menu units.
    static constexpr float Marker_Half = 0.04f;
    /// Keeps an icon at a world position until it is removed or the level starts again; its id.
    JQZ_ORVO::s32 Add_Map_Marker(JQZ_ORVO::u32 icon, float x, float y) override;
    /// Unknown ids are ignored.
    void Remove_Map_Marker(JQZ_ORVO::s32 marker) override;
    /// A marker as the last update drew it.
    struct Shown_Marker {
        JQZ_ORVO::s32 id = -1;
        JQZ_ORVO::u32 icon = 0;
        bool drawn = false;       ///< its icon showed (a known icon, a view to show it in, the HUD shown)
        JQZ_ORVO::Vec2 at = {};   ///< its centre in menu units (16:9, y up), held inside the view's edges
    };
    int Get_Marker_Count() const { return int(m_markers.size()); }
    /// The markers in the order they were added.
    const Shown_Marker& Get_Marker(int i) const { return m_markers[size_t(i)].shown; }
    /// The mesh drawn for a marker's icon, or 0 when the icon has none.
    static JQZ_ORVO::u32 Marker_Mesh_Key(JQZ_ORVO::u32 icon);
    /// The level whose players the HUD shows (null: none).
    void Set_Level(const Level_Services* level) override { m_level = level; }

    int Get_Tip_Count() const { return m_tip_count; }
    const std::string& Get_Tip(int i) const { return m_tips[i]; }
    /// Seconds since the front tip appeared.
    float Get_Tip_Time() const { return m_tip_time; }
    /// The front tip's alpha at the last update (0 when none shows).
    float Get_Tip_Alpha() const { return m_tip_alpha; }
    Flash_Overlay* Get_Movie() const { return m_movie.Get(); }

    /// One player's status as the movie last received it.
    struct Status {
        JQZ_ORVO::s32 health = 0, health_max = 0;
        float flow = 0.0f, flow_max = 0.0f;
        JQZ_ORVO::s32 flow_align = 0;
        bool operator==(const Status&) const = default;
    };
    /// Sends each player's status that changed.
    void Update_Player_Status();

    /// Coin counter 0 or 1 (the second in co-op only), or null.
    const Hud_Counter* Get_Counter(int i) const { return i >= 0 && i < 2 ? m_counters[i].Get() : nullptr; }
    /// True when the last update drew the tip box.
    bool Is_Tip_Drawn() const { return m_tip_drawn; }

    /// A pick-up of the gameplay event collectable_player: the local player's kinds below 6 go
    /// to the movie.
    void On_Event(const Collectable_Player_Event* event);

    /// The facts of the running game the tips and the pick-ups depend on.
    struct Game_Facts {
        bool arcade = false;          ///< an arcade run is played
        JQZ_ORVO::s32 level_group = 8; ///< the current level's group index
        JQZ_ORVO::u32 local = 0;      ///< the local player's index
    };
    /// One player as the co-op markers need him.
    struct Coop_Player {
        bool alive = false;
        bool resurrecting = false;    ///< his partner's resurrection runs
        float seconds_left = 0.0f;    ///< of that resurrection
        JQZ_ORVO::Vec2 screen = {};   ///< his centre raised by 1.2, in the gameplay view's [0, 1]
    };

    /// What the coin counters show, read from the game each update.
    struct Counter_Input {
        bool story = false;          ///< the game is a story game
        bool cutscene = false;       ///< a cutscene runs
        JQZ_ORVO::u32 local = 0;     ///< the local player's index
        JQZ_ORVO::u32 coins[2] = {}; ///< each player's coins
        bool at_shrine[2] = {};      ///< each player stands in a usable upgrade shrine
    };

protected:
    /// The statuses of the players, or false when the player manager is missing or its count differs.
    virtual bool Read_Status(Status out[2], bool boss_keys[2]) const;
    /// The counters' input, or false when there is no game to read it from.
    virtual bool Read_Counter_Input(Counter_Input& out) const;
    virtual Game_Facts Read_Facts() const;
    /// Both players, or false outside a co-op game with its two players.
    virtual bool Read_Coop(Coop_Player out[2]) const;
    /// Where a world point shows in the gameplay view's [0, 1] square, or false without a view.
    virtual bool Project_Marker(float x, float y, JQZ_ORVO::Vec2& uv) const;

private:
    void Update_Tips(float dt, bool hidden);
    void Update_Coop_Status();
    void Update_Counters(float dt, bool hidden);
    void Update_Markers(bool hidden);
    void Draw_Tip(const char* text, float alpha);
    void Make_Tip_Box();

    const Level_Services* m_level = nullptr;
    bool m_coop;
    bool m_visible = true;
    int m_players;
    bool m_boss_active = false;
    Status m_status[2];
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_movie;
    std::string m_tips[Max_Tips];
    int m_tip_count = 0;
    float m_tip_time = 0.0f;
    float m_tip_alpha = 0.0f;
    bool m_tip_fast = false;
    JQZ_ORVO::u32 m_tip_44_shown = 0;
    // The tips each player has been given, one bit per tip.
    JQZ_ORVO::u64 m_given_tips[2][2] = {};
    // The boss keys the last status step read, sent after the co-op step.
    bool m_keys[2] = {};
    bool m_keys_known = false;
    Event_Listener_Impl<Hud_Overlay, Collectable_Player_Event> m_collectable_listener{this};
    Event_Manager* m_events = nullptr;
    JQZ_ORVO::Owner_Ptr<Hud_Counter> m_counters[2];
    // The tip box: its text laid out in "HUDTipText" over the background "HUDTipBG".
    Menu_Layout_Box m_tip_box;
    bool m_tip_box_made = false;
    bool m_has_tip_box = false;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_tip_background;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object> m_tip_text;
    bool m_tip_drawn = false;
    // The map markers and their icons' quads (none without the HUD's layer).
    struct Map_Marker {
        Shown_Marker shown;
        float x = 0.0f, y = 0.0f;
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> quad;
        bool quad_tried = false;
    };
    std::vector<Map_Marker> m_markers;
    JQZ_ORVO::s32 m_next_marker = 0;
    Arcade_Score_Drawing m_score_drawing;
};
