// The save screens' shared base, the load screen and the two popups they open.
#pragma once

#include "Menu/Popup_Screen.h"

/// A yes / no question that starts on no.
class Confirm_Popup : public Popup_Screen {
public:
    /// message_name: the question's text name.
    explicit Confirm_Popup(const char* message_name);
    void Enter() override;
    /// Whether chosen (the text id Make_Option_Request is given) is yes.
    static bool Is_Yes(JQZ_ORVO::s32 chosen);

private:
    Popup_Texts m_texts;
};

/// Waits for the save object, shows its progress and, when it fails, its error with the choices
/// retry, continue without saving, back (when allowed) and overwrite (when that is the error).
class Screen_Save_Base : public Menu_Screen {
public:
    /// Controls of the error page.
    enum : JQZ_ORVO::u32 { Control_Retry = 42, Control_Overwrite = 45, Control_Continue_Without_Save = 46 };

    Screen_Save_Base();
    ~Screen_Save_Base() override;
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    /// Starts the derived screen's operation.
    virtual void Start() = 0;

    void Show_Error(const Screen_Change_Request& continue_request, bool back_allowed);
    void Retry();
    bool Is_Error_Shown() const { return m_error_shown; }

private:
    JQZ_ORVO::Ref_Ptr<Grow_Pulse_Modifier> m_message_pulse;
    bool m_error_shown = false;
    bool m_back_allowed = false;
    Screen_Change_Request m_continue_request;
};

/// Reads the save data, then carries out the request it was given.
class Screen_Load : public Screen_Save_Base {
public:
    /// 0 waiting to start, 1 loading, 2 error shown, 3 the data belongs to another user.
    enum State : JQZ_ORVO::s32 { Waiting = 0, Loading = 1, Error_Shown = 2, Wrong_Owner = 3 };

    explicit Screen_Load(const Screen_Change_Request& next) : m_next(next) {}
    const char* Get_Name() const override { return "Screen_Load"; }
    void Enter() override;
    /// The loaded options take effect.
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    void Start() override;
    State Get_State() const { return m_state; }

private:
    State m_state = Waiting;
    Screen_Change_Request m_next;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Load(const Screen_Change_Request& next);

/// Saving is given up: switched off, then the carried request.
class Screen_Continue_No_Save_Confirm final : public Confirm_Popup {
public:
    explicit Screen_Continue_No_Save_Confirm(const Screen_Change_Request& carried);
    const char* Get_Name() const override { return "Screen_Continue_No_Save_Confirm"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;

private:
    Screen_Change_Request m_carried;
};

/// The next save may write over data that is there.
class Screen_Save_Overwrite final : public Confirm_Popup {
public:
    Screen_Save_Overwrite();
    const char* Get_Name() const override { return "Screen_Save_Overwrite"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};
