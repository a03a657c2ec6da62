// Screen_Challenge_End: the result of a challenge: the counting score panels, the upload to the
// challenge's leaderboard and the choice to go back to the world, retry or quit, agreed with the
// co-op partner.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/World/Game_Events.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Score.h"
#include "Network/Rankings/Online_Rankings.h"

#include <memory>

class Challenge_Result_Panels;

/// Payload of score_page_event: the host's choice, or the client's "ready" (4).
struct Score_Page_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::score_page_event;
    JQZ_ORVO::s32 m_choice;
};
static_assert(sizeof(Score_Page_Event) == 4, "score_page_event payload");

/// Puts name where the first "%s" of format stands; nothing else of format is read as a format.
const char* Fill_Name_Placeholder(char* buffer, std::size_t size, const char* format, const char* name);

class Screen_Challenge_End : public Menu_Screen, private System_Event_Handler<Score_Page_Event> {
public:
    enum State : JQZ_ORVO::s32 {
        State_Panels = 0,
        State_Waiting_Player = 1,
        State_Leaderboard = 2,
        State_Host_Choice = 3,
        State_Carry_Out = 4,
    };
    enum Choice : JQZ_ORVO::s32 {
        Choice_None = 0,
        Choice_Continue = 1,
        Choice_Retry = 2,
        Choice_Quit = 3,
        Choice_Client_Ready = 4,
    };
    /// Controls of the page besides accept.
    enum : JQZ_ORVO::u32 { Control_Yes = 18, Control_No = 19, Control_Retry = 43, Control_Upload_Again = 44, Control_Quit = 50 };

    explicit Screen_Challenge_End(const Challenge_Result& result);
    ~Screen_Challenge_End() override;

    const char* Get_Name() const override { return "Screen_Challenge_End"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::s32 Get_Choice() const { return m_choice; }
    bool Is_Partner_Ready() const { return m_partner_ready != 0; }
    bool Is_Quit_Question_Shown() const { return m_quit_question != 0; }
    const Challenge_Score_Summary& Get_Summary() const { return *m_summary; }
    Challenge_Result_Panels* Get_Panels() const { return m_panels.get(); }
    bool Has_Upload() const { return m_upload != nullptr; }
    /// The game allows going back to the world: a challenge entered through a teleporter.
    bool Can_Continue() const;

protected:
    /// This machine hosts (or plays alone); tests play the client.
    virtual bool Is_Host() const;

private:
    struct Leaderboard_Upload {
        const Challenge_Score_Summary* summary;
        JQZ_ORVO::Owner_Ptr<Online_Rankings::Handle> handle;
    };

    void On_Event(const Score_Page_Event* payload) override;
    void Start_Upload();
    JQZ_ORVO::s32 Get_Upload_State() const;
    void Choose(JQZ_ORVO::s32 choice);
    void Carry_Out(Menu_Navigator& navigator);
    void Quit();
    void Leave(bool with_waiting_screen);
    void Post_Choice(JQZ_ORVO::s32 choice);
    bool Update_Quit_Question(Menu_Navigator& navigator);

    JQZ_ORVO::s32 m_state = State_Panels;
    JQZ_ORVO::s32 m_choice = Choice_None;
    JQZ_ORVO::u8 m_quit_question = 0;
    JQZ_ORVO::u8 m_partner_ready = 0;
    JQZ_ORVO::u8 m_left = 0;
    Challenge_Result m_result;
    std::unique_ptr<Challenge_Score_Summary> m_summary;
    std::unique_ptr<Challenge_Result_Panels> m_panels;
    std::unique_ptr<Leaderboard_Upload> m_upload;
    JQZ_ORVO::Ref_Ptr<Pulse_Modifier> m_status_modifier;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Challenge_End(const Challenge_Result& result);
