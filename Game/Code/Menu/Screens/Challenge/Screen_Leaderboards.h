// Screen_Leaderboards: the fifteen online leaderboards, one board at a time, twelve rows a page,
// all players or the player's friends.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Menu/Menu_Screen.h"
#include "String/String.h"

#include <vector>

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}
class Rankings_Cache;
class Pulse_Modifier;
class Grow_Pulse_Modifier;

class Screen_Leaderboards : public Menu_Screen {
public:
    enum State : JQZ_ORVO::s32 { State_Check_Sign_In = 0, State_Error = 2, State_Showing = 3 };
    /// Rows shown at once.
    static constexpr JQZ_ORVO::s32 Visible_Rows = 12;
    /// Menu actions of the controller.
    enum : JQZ_ORVO::u32 {
        Action_Previous_Board = 28,
        Action_Next_Board = 29,
        Action_Show_Profile = 37,
        Action_Retry = 42,
        Action_Change_Filter = 51,
    };

    /// One row as the last Display drew it.
    struct Shown_Row {
        JQZ_ORVO::s32 row;
        JQZ_ORVO::String rank;
        JQZ_ORVO::String name;
        JQZ_ORVO::String score;
        bool selected;
    };

    Screen_Leaderboards();
    ~Screen_Leaderboards() override;

    const char* Get_Name() const override { return "Screen_Leaderboards"; }
    bool Is_Overlay() const override { return false; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    void Update_Post(float dt) override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::s32 Get_Board() const { return m_board; }
    JQZ_ORVO::s32 Get_Filter_Index() const { return m_filter_index; }
    JQZ_ORVO::s32 Get_First_Row() const { return m_first_row; }
    JQZ_ORVO::s32 Get_Selected_Row() const { return m_selected_row; }
    const std::vector<Shown_Row>& Get_Shown_Rows() const { return m_shown_rows; }
    /// The status line and the error line of the last Display ("" when not drawn).
    const JQZ_ORVO::String& Get_Shown_Status() const { return m_shown_status; }
    bool Was_Error_Shown() const { return m_error_shown; }
    /// The prompt flags of the last Display.
    JQZ_ORVO::u64 Get_Shown_Prompts() const { return m_shown_prompts; }

private:
    void Input_Step(Menu_Navigator& navigator);
    void Reset_Rows();
    JQZ_ORVO::s32 Filter_Value() const;

    JQZ_ORVO::s32 m_state = State_Check_Sign_In;
    JQZ_ORVO::s32 m_board = 0;
    JQZ_ORVO::s32 m_first_row = 0;
    JQZ_ORVO::s32 m_selected_row = 0;
    JQZ_ORVO::Owner_Ptr<Rankings_Cache> m_cache;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
    JQZ_ORVO::s32 m_filter_index = 0;
    JQZ_ORVO::Ref_Ptr<Pulse_Modifier> m_pulse;
    JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> m_grow_pulse;

    std::vector<Shown_Row> m_shown_rows;
    JQZ_ORVO::String m_shown_status;
    bool m_error_shown = false;
    JQZ_ORVO::u64 m_shown_prompts = 0;
};
