// One logic step as the system cycler runs it (events, the step scheduler with the control mapper
// factory, the game's controller update): input pushed into SDL's queue reaches game actions.
#include "Game_Input_Test_Support.h"

#include "Engine/Control_Mapper.h"
#include "Engine/Published_Schedulers.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"

namespace game_test {
namespace {

using JQZ_ORVO::Owner_Ptr;
namespace ombrelite = JQZ_Ombrelite_Jul_2007;
namespace pivrex = JQZ_Pivrex_Sep_2002;

// Sends raw SDL events through a complete logic step and checks what comes out at the far end: a
// mapped game action for pads, and the input library's own state and event queue for the keyboard.
// Logic_Step pumps the events, cycles the published step scheduler and then updates the
// controllers, so a pushed event shows within the same step. The action numbers index the control
// table that Get_Player_Controls reads through.
constexpr JQZ_ORVO::u32 Action_Jump = 0;   // "CONTROL_JUMP"
constexpr JQZ_ORVO::u32 Action_Attack = 1; // "CONTROL_ATTACK"
constexpr JQZ_ORVO::u32 Action_Move = 13;  // "CONTROL_MOVE" (left stick x)

class End_To_End : public Game_Input_Fixture {
protected:
    void SetUp() override
    {
        Game_Input_Fixture::SetUp();
        JQZ_Core_Dec_2005::Create_Scheduler(m_step, 0.1f);
        // Published before the factory is created and activated, since neither call is handed the
        // scheduler directly.
        ombrelite::Publish_Schedulers(m_step.Get(), nullptr);
        Owner_Ptr<pivrex::Input> input;
        pivrex::Create_Input(input);
        // The factory takes ownership of the input library; the keyboard test reaches it later
        // through Input::Instance().
        ombrelite::Create_Control_Mapper_Factory(m_factory, std::move(input));
        m_factory->Activate();
        Init_Player_Controls();
    }
    void TearDown() override
    {
        // Undone in reverse: the factory goes while its scheduler is still alive and published,
        // and the published pointer is withdrawn before the scheduler is destroyed.
        m_factory.Reset();
        ombrelite::Publish_Schedulers(nullptr, nullptr);
        m_step.Reset();
        Game_Input_Fixture::TearDown();
    }

    void Logic_Step()
    {
        const float dt = 1.0f / 60.0f;
        Pump();
        m_step->Cycle(dt);
        Update_Controllers(dt);
    }

    // SDL_PushEvent wants a non-const pointer, hence the copy, and returns 1 when the event was
    // queued. A failed ASSERT leaves just this function, so the calling test carries on.
    static void Push(const SDL_Event& event)
    {
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }

    static SDL_Event Pad_Button(SDL_JoystickID pad, SDL_GameControllerButton button, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // Controller events carry the joystick instance id, not the device index.
        event.cbutton.which = pad;
        event.cbutton.button = Uint8(button);
        event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        return event;
    }

    Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_step;
    Owner_Ptr<ombrelite::Control_Mapper_Factory> m_factory;
};

TEST_F(End_To_End, PadButtonPushedIntoSdlsQueueBecomesTheGameActionItIsMappedTo)
{
    vzn::test::Virtual_Pad pad;
    Logic_Step(); // the pad is plugged in
    Game_Controller* player = Get_Player_Controls(0, 0);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Is_Connected());

    Push(Pad_Button(pad.Instance_Id(), SDL_CONTROLLER_BUTTON_A, true));
    Logic_Step();
    EXPECT_TRUE(player->Is_Down(Action_Jump));
    EXPECT_TRUE(player->Was_Pressed(Action_Jump));
    EXPECT_FALSE(player->Is_Down(Action_Attack));
    EXPECT_FALSE(Get_Player_Controls(0, 1)->Is_Down(Action_Jump)) << "player 1 reads pad 1";

    // No new event is pushed: the button stays down, but the press lasts one update.
    Logic_Step();
    EXPECT_TRUE(player->Is_Down(Action_Jump));
    EXPECT_FALSE(player->Was_Pressed(Action_Jump));

    // Two events queued for one step must both count, giving a release of one action and a press
    // of another in the same update.
    Push(Pad_Button(pad.Instance_Id(), SDL_CONTROLLER_BUTTON_A, false));
    Push(Pad_Button(pad.Instance_Id(), SDL_CONTROLLER_BUTTON_X, true));
    Logic_Step();
    EXPECT_TRUE(player->Was_Released(Action_Jump));
    EXPECT_TRUE(player->Was_Pressed(Action_Attack));

    // A real button press on the pad takes the same road.
    pad.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Logic_Step();
    EXPECT_FLOAT_EQ(player->Get_Value(Action_Move), 1.0f);
}

TEST_F(End_To_End, KeyPushedIntoSdlsQueueReachesTheInputLibraryThroughTheFactoryStep)
{
    Owner_Ptr<pivrex::Keyboard> keyboard = pivrex::Input::Instance()->Create_Keyboard();
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    // The key symbol stays zero, so the library has to recognise Space by its scancode.
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    Push(key);
    Logic_Step();
    EXPECT_TRUE(keyboard->Is_Down(pivrex::Key_Space));
    EXPECT_TRUE(keyboard->Was_Pressed(pivrex::Key_Space));
    pivrex::Key_Event event = {};
    keyboard->Pop_Event(&event);
    EXPECT_EQ(event.key, pivrex::Key_Space);
    EXPECT_EQ(event.pressed, 1);
}

} // namespace
} // namespace game_test
