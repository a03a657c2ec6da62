// The control mapper: slot routing as tables, emulated controls, the factory's step, pruning,
// and an SDL key event that reaches a mapping's logical button.
#include "Control_Mapper_Impl.h"
#include "Platform_Test_Support.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/Published_Schedulers.h"
#include "Input/Dummy_Devices.h"
#include "Input/Key_Codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
namespace {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
namespace pivrex = JQZ_Pivrex_Sep_2002;

/// Raw values of a test controller, set by the tests.
struct Raw_Values {
    // The array sizes match the bounds checked in Raw_Axis, Raw_Button and Raw_Trigger and the
    // counts given by Raw_Controller; change them together. Everything starts at rest, so a test
    // sets only what it needs.
    float axes[4] = {};
    bool buttons[6] = {};
    float triggers[2] = {};
};

// Reads through a reference at each call, so a test can change a value after the mapping was made
// and see it without creating anything again. An index outside the four axes reads as 0.
class Raw_Axis : public pivrex::Axis {
public:
    Raw_Axis(const Raw_Values& raw, s32 i) : m_raw(raw), m_i(i) {}
    float Get_Value() override { return m_i >= 0 && m_i < 4 ? m_raw.axes[m_i] : 0.0f; }

private:
    const Raw_Values& m_raw;
    s32 m_i;
};

class Raw_Button : public pivrex::Button {
public:
    Raw_Button(const Raw_Values& raw, s32 i) : m_raw(raw), m_i(i) {}
    // An index outside the six buttons is never down and therefore, through Is_Up, up.
    bool Is_Down() override { return m_i >= 0 && m_i < 6 && m_raw.buttons[m_i]; }
    bool Is_Up() override { return !Is_Down(); }
    // The raw button reports no edges. When a test sees a press or a release on top of Raw_Values,
    // the mapper's emulation produced it.
    bool Was_Pressed() override { return false; }
    bool Was_Released() override { return false; }

private:
    const Raw_Values& m_raw;
    s32 m_i;
};

class Raw_Trigger : public pivrex::Trigger {
public:
    Raw_Trigger(const Raw_Values& raw, s32 i) : m_raw(raw), m_i(i) {}
    float Get_Value() override { return m_i >= 0 && m_i < 2 ? m_raw.triggers[m_i] : 0.0f; }

private:
    const Raw_Values& m_raw;
    s32 m_i;
};

/// Four axes, six buttons, two triggers read from Raw_Values.
class Raw_Controller : public pivrex::Controller {
public:
    explicit Raw_Controller(const Raw_Values& raw) : m_raw(raw) {}
    // Makes an object for any index, even one past the count; the object itself then reads as
    // neutral.
    Owner_Ptr<pivrex::Axis> Create_Axis(s32 i) override { return Owner_Ptr<pivrex::Axis>(new Raw_Axis(m_raw, i)); }
    Owner_Ptr<pivrex::Trigger> Create_Trigger(s32 i) override
    {
        return Owner_Ptr<pivrex::Trigger>(new Raw_Trigger(m_raw, i));
    }
    Owner_Ptr<pivrex::Button> Create_Button(s32 i) override
    {
        return Owner_Ptr<pivrex::Button>(new Raw_Button(m_raw, i));
    }
    s32 Get_Axis_Count() override { return 4; }
    s32 Get_Trigger_Count() override { return 2; }
    s32 Get_Button_Count() override { return 6; }
    void Set_Controller_Value(u32 value) override { m_last_value = value; }
    // The flags are the reverse of what a mapping reports over the SDL input in the first test
    // below, so an answer that came from this controller can be told from the fall-back.
    bool Get_Controller_Flag_A() override { return false; }
    bool Get_Controller_Flag_B() override { return true; }
    u32 m_last_value = 0;

private:
    const Raw_Values& m_raw;
};

/// Offers `controllers` raw controllers, then none; counts its polls.
class Raw_Input : public pivrex::Input {
public:
    // The counter is the fixture's and is passed as a pointer, because the input object is handed
    // to the factory and can't be asked afterwards. It has to outlive the input.
    Raw_Input(const Raw_Values& raw, s32 controllers, int* polls) : m_raw(raw), m_controllers(controllers), m_polls(polls) {}
    void Poll() override { ++*m_polls; }
    Owner_Ptr<pivrex::Controller> Create_Controller(s32 index) override
    {
        // An empty pointer is how an input says there are no more controllers.
        if (index >= m_controllers)
            return {};
        return Owner_Ptr<pivrex::Controller>(new Raw_Controller(m_raw));
    }
    Owner_Ptr<pivrex::Keyboard> Create_Keyboard() override { return Owner_Ptr<pivrex::Keyboard>(new pivrex::Dummy_Keyboard); }
    Owner_Ptr<pivrex::Mouse> Create_Mouse() override { return Owner_Ptr<pivrex::Mouse>(new pivrex::Dummy_Mouse); }

private:
    const Raw_Values& m_raw;
    s32 m_controllers;
    int* m_polls;
};

// Gives each test a scheduler of its own, published as the step scheduler, and a place for the
// factory under test. Step stands for one frame; an active factory polls its input in it.
class Mapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        JQZ_Core_Dec_2005::Create_Scheduler(m_step, 0.1f);
        Publish_Schedulers(m_step.Get(), nullptr);
    }
    void TearDown() override
    {
        // The factory goes first, while the scheduler that steps it is still published and alive;
        // the scheduler is destroyed last, after it is no longer published.
        m_factory.Reset();
        Publish_Schedulers(nullptr, nullptr);
        m_step.Reset();
    }

    void Make_Factory(s32 controllers)
    {
        // The factory takes ownership of the input; the raw values and the poll count stay with
        // the fixture.
        Create_Control_Mapper_Factory(m_factory, Owner_Ptr<pivrex::Input>(new Raw_Input(m_raw, controllers, &m_polls)));
    }
    // An unchecked cast to reach the count and capacity that the interface doesn't offer. It needs
    // a factory made by Create_Control_Mapper_Factory, still in place.
    Control_Mapper_Factory_Impl& Impl() { return static_cast<Control_Mapper_Factory_Impl&>(*m_factory); }
    void Step() { m_step->Cycle(1.0f / 60.0f); }

    // Declared before the factory, so it is destroyed after it: the raw controls hold references
    // to these values.
    Raw_Values m_raw;
    int m_polls = 0;
    Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_step;
    Owner_Ptr<Control_Mapper_Factory> m_factory;
};

TEST_F(Mapper, SdlInputOffersSevenControllersThatReportNeutralValues)
{
    Owner_Ptr<pivrex::Input> input;
    pivrex::Create_Input(input);
    // The pointer is moved from here; from now on the input is reached only through the factory.
    Create_Control_Mapper_Factory(m_factory, std::move(input));
    EXPECT_EQ(m_factory->Get_Controller_Count(), 7);
    Ref_Ptr<Control_Mapping> mapping;
    // After the id and the controller index come the numbers of axis, button and trigger slots.
    m_factory->Create_Control_Mapper(mapping, 77, 0, 2, 2, 2);
    ASSERT_TRUE(mapping);
    // Slots 0 and 1 exist, 5 does not; all three must return a usable object rather than null.
    for (s32 slot : {0, 1, 5}) {
        pivrex::Button* button = mapping->Get_Button(slot);
        EXPECT_FALSE(button->Is_Down());
        EXPECT_FALSE(button->Is_Up()) << "the mapping's own fall-back";
        EXPECT_EQ(mapping->Get_Axis(slot)->Get_Value(), 0.0f);
        EXPECT_EQ(mapping->Get_Trigger(slot)->Get_Value(), 0.0f);
    }
    EXPECT_TRUE(mapping->Get_Controller_Flag_A());
    EXPECT_FALSE(mapping->Get_Controller_Flag_B());
}

TEST_F(Mapper, FactoryIsFoundAsSystemAndPollsTheInputOncePerStepWhileActive)
{
    // Offers nine controllers, yet the count stays at seven, which is the factory's limit.
    Make_Factory(9);
    EXPECT_EQ(m_factory->Get_Controller_Count(), 7);
    const u32 system = Get_Component_Id_Registry().Get_Id("system");
    EXPECT_EQ(Find_Control_Mapper_Factory(system), m_factory.Get());
    Step();
    EXPECT_EQ(m_polls, 0) << "inactive until activated";
    m_factory->Activate();
    Step();
    Step();
    EXPECT_EQ(m_polls, 2);
    m_factory->Deactivate();
    // A second Deactivate changes nothing, and the single Activate below is enough to start again,
    // so the calls are not counted against each other.
    m_factory->Deactivate();
    Step();
    EXPECT_EQ(m_polls, 2);
    m_factory->Activate();
    Step();
    EXPECT_EQ(m_polls, 3);
    m_factory.Reset();
    EXPECT_EQ(Find_Control_Mapper_Factory(system), nullptr);
    // The scheduler outlives the factory here; this step must not call into the destroyed object.
    Step();
}

TEST_F(Mapper, InputOfferingFewerControllersStopsTheCountAtTheFirstEmpty)
{
    Make_Factory(2);
    EXPECT_EQ(m_factory->Get_Controller_Count(), 2);
    Ref_Ptr<Control_Mapping> mapping;
    // With two controllers, 0 and 1 are valid. The first index past the end, one past the limit of
    // seven and a negative one each leave the mapping empty.
    for (s32 index : {2, 7, -1}) {
        m_factory->Create_Control_Mapper(mapping, 5, index, 1, 1, 1);
        EXPECT_FALSE(mapping) << index;
    }
    m_factory->Create_Control_Mapper_By_Name(mapping, "player_one", 1, 1, 1, 1);
    ASSERT_TRUE(mapping);
    // A mapping made by name is found under the id the component registry gives for that name.
    EXPECT_EQ(Find_Control_Mapping(Get_Component_Id_Registry().Get_Id("player_one")), mapping.Get());
}

// The mapping calls take the source on the device, the slot and the kind of source. The raw values
// are chosen so that each kind has one clear result: axis 1 at -0.8 drives the negative kinds,
// axis 3 at 0.6 the positive ones. Slots that are not mapped keep their identity, slot n reading
// part n of the device.
TEST_F(Mapper, SlotsRouteToDevicePartsAndEmulators)
{
    Make_Factory(1);
    m_factory->Activate();
    Ref_Ptr<Control_Mapping> mapping;
    m_factory->Create_Control_Mapper(mapping, 1, 0, 4, 8, 6);
    m_raw.buttons[2] = true;
    m_raw.axes[1] = -0.8f;
    m_raw.axes[3] = 0.6f;
    m_raw.triggers[1] = 0.25f;

    mapping->Map_Button(2, 0, 0);                          // device button 2
    mapping->Map_Button(3, 1, Button_From_Axis_Positive);  // axis 3 >= 0.5
    mapping->Map_Button(1, 2, Button_From_Axis_Negative);  // axis 1 <= -0.5
    mapping->Map_Button(1, 3, Button_From_Axis_Positive);  // axis 1 is negative: up
    mapping->Map_Button(9, 4, 0);                          // no such device button
    mapping->Map_Trigger(1, 0, Trigger_From_Device);
    mapping->Map_Trigger(2, 1, Trigger_From_Button);
    mapping->Map_Trigger(1, 2, Trigger_From_Axis_Negative);
    mapping->Map_Trigger(1, 3, Trigger_From_Axis_Positive);
    mapping->Map_Trigger(3, 4, Trigger_From_Axis_Positive);
    mapping->Map_Trigger(3, 5, 0x8000);                    // unknown kind: unchanged (identity, 5)
    mapping->Map_Axis(1, 0, false);
    mapping->Map_Axis(3, 1, false);
    // Emulated buttons take their state from the axis in the factory's step, so without this they
    // would still be up.
    Step();

    struct Button_Case {
        s32 slot;
        bool down;
    };
    // Slots 5 and 7 are left at identity: device button 5 is up and there is no button 7. Slots 8
    // and -1 lie outside the eight slots.
    const Button_Case buttons[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false},
                                   {5, false}, {7, false}, {8, false}, {-1, false}};
    for (const Button_Case& c : buttons)
        EXPECT_EQ(mapping->Get_Button(c.slot)->Is_Down(), c.down) << "button slot " << c.slot;

    struct Value_Case {
        s32 slot;
        float value;
    };
    // A button source gives 1 when down. A negative-axis source gives the size of the deflection,
    // so -0.8 becomes 0.8, while the positive kind on the same axis gives 0. Slot 5 still reads
    // device trigger 5, which doesn't exist, and slot 6 is out of range.
    const Value_Case triggers[] = {{0, 0.25f}, {1, 1.0f}, {2, 0.8f}, {3, 0.0f}, {4, 0.6f}, {5, 0.0f}, {6, 0.0f}};
    for (const Value_Case& c : triggers)
        EXPECT_FLOAT_EQ(mapping->Get_Trigger(c.slot)->Get_Value(), c.value) << "trigger slot " << c.slot;
    // Slot 3 was not mapped and reads device axis 3 as slot 1 does, which shows that two slots can
    // share one axis.
    const Value_Case axes[] = {{0, -0.8f}, {1, 0.6f}, {2, 0.0f}, {3, 0.6f}, {4, 0.0f}, {-3, 0.0f}};
    for (const Value_Case& c : axes)
        EXPECT_FLOAT_EQ(mapping->Get_Axis(c.slot)->Get_Value(), c.value) << "axis slot " << c.slot;

    mapping->Set_Controller_Value(42);
    // False is the raw controller's own answer; the fall-back would have been true.
    EXPECT_FALSE(mapping->Get_Controller_Flag_A());
}

// Bad calls must leave the earlier routing alone. Button slot 1 still reads device button 1, which
// is down, and slot 0 reads button 0. The factory is not activated and no step is taken: plain
// device parts are read directly.
TEST_F(Mapper, OutOfRangeSlotsAndAxesAreIgnored)
{
    Make_Factory(1);
    Ref_Ptr<Control_Mapping> mapping;
    m_factory->Create_Control_Mapper(mapping, 1, 0, 2, 2, 2);
    m_raw.buttons[1] = true;
    mapping->Map_Button(1, 2, 0);
    mapping->Map_Button(1, -1, Button_From_Axis_Positive);
    mapping->Map_Trigger(1, 2, Trigger_From_Button);
    mapping->Map_Trigger(1, -5, Trigger_From_Button);
    mapping->Map_Axis(4, 0, true); // the controller has 4 axes
    mapping->Map_Axis(-1, 0, true);
    // Slot 2 is past the end, but axis 0 is real. If the call were carried out, its inversion
    // would reach slot 0 and turn the 0.3 below into -0.3.
    mapping->Map_Axis(0, 2, true);
    m_raw.axes[0] = 0.3f;
    EXPECT_FALSE(mapping->Get_Button(0)->Is_Down());
    EXPECT_TRUE(mapping->Get_Button(1)->Is_Down());
    EXPECT_FLOAT_EQ(mapping->Get_Axis(0)->Get_Value(), 0.3f);
}

TEST_F(Mapper, EmulatedButtonFollowsTheAxisOncePerStep)
{
    Make_Factory(1);
    m_factory->Activate();
    Ref_Ptr<Control_Mapping> mapping;
    m_factory->Create_Control_Mapper(mapping, 1, 0, 0, 2, 0);
    mapping->Map_Button(0, 0, Button_From_Axis_Positive);
    mapping->Map_Button(0, 1, Button_From_Axis_Negative);
    // Fetched once and used over all the steps; the state changes inside the object.
    pivrex::Button* positive = mapping->Get_Button(0);
    pivrex::Button* negative = mapping->Get_Button(1);

    struct Case {
        float axis;
        bool positive_down, pressed, released, negative_down;
    };
    // The threshold of 0.5 counts as down, on both sides. Between 0.49 and 0.5 the button is
    // pressed, at 0.9 it stays down with no new press, and back at 0.49 it is released at once, so
    // pressing and releasing share the same limit.
    const Case steps[] = {
        {0.49f, false, false, false, false}, {0.5f, true, true, false, false},  {0.9f, true, false, false, false},
        {0.49f, false, false, true, false},  {-0.5f, false, false, false, true}, {-0.49f, false, false, false, false},
    };
    bool was_down = false;
    for (const Case& c : steps) {
        m_raw.axes[0] = c.axis;
        // The axis has already changed, but the button must still show the state of the previous
        // step.
        EXPECT_EQ(positive->Is_Down(), was_down) << "not before the step";
        Step();
        EXPECT_EQ(positive->Is_Down(), c.positive_down) << c.axis;
        EXPECT_EQ(positive->Is_Up(), !c.positive_down) << c.axis;
        EXPECT_EQ(positive->Was_Pressed(), c.pressed) << c.axis;
        EXPECT_EQ(positive->Was_Released(), c.released) << c.axis;
        EXPECT_EQ(negative->Is_Down(), c.negative_down) << c.axis;
        was_down = c.positive_down;
    }
}

// Inversion belongs to the device axis, not to the slot that asked for it: slot 1 requests it and
// slot 0, reading the same axis, turns round as well.
TEST_F(Mapper, InvertingAnAxisTurnsItRoundForEverySlotOnce)
{
    Make_Factory(1);
    Ref_Ptr<Control_Mapping> mapping;
    m_factory->Create_Control_Mapper(mapping, 1, 0, 3, 0, 0);
    m_raw.axes[2] = 0.4f;
    mapping->Map_Axis(2, 0, false);
    mapping->Map_Axis(2, 1, true);
    EXPECT_FLOAT_EQ(mapping->Get_Axis(0)->Get_Value(), -0.4f) << "slot 0 reads the same device axis";
    EXPECT_FLOAT_EQ(mapping->Get_Axis(1)->Get_Value(), -0.4f);
    // A second request sets the same state again; were it a toggle, the value would return to 0.4.
    mapping->Map_Axis(2, 1, true);
    EXPECT_FLOAT_EQ(mapping->Get_Axis(1)->Get_Value(), -0.4f) << "still one inversion";
    // Passing false means "don't invert now", not "undo": the axis stays inverted.
    mapping->Map_Axis(2, 1, false);
    EXPECT_FLOAT_EQ(mapping->Get_Axis(1)->Get_Value(), -0.4f) << "no operation removes it";
}

// The factory keeps its own reference to each mapping, so dropping the test's reference doesn't
// destroy it. The step removes mappings that nobody else holds, and until then they can still be
// found by id.
TEST_F(Mapper, ReleasedMappingsGoAtTheNextStepAndTheArrayShrinks)
{
    Make_Factory(1);
    m_factory->Activate();
    std::vector<Ref_Ptr<Control_Mapping>> held(15);
    for (u32 i = 0; i < held.size(); ++i)
        m_factory->Create_Control_Mapper(held[i], 100 + i, 0, 1, 1, 1);
    EXPECT_EQ(Impl().Get_Mapping_Capacity(), 15u);

    held[0].Reset();
    EXPECT_EQ(Impl().Get_Mapping_Count(), 15u) << "not at once";
    EXPECT_NE(Find_Control_Mapping(100), nullptr);
    Step();
    EXPECT_EQ(Impl().Get_Mapping_Count(), 14u);
    EXPECT_EQ(Find_Control_Mapping(100), nullptr);

    // Releases nine more, leaving held[10] to held[14]. With five left, the capacity falls from 15
    // to 7.
    for (u32 i = 1; i < 10; ++i)
        held[i].Reset(); // 14 -> 5 in one step
    Step();
    EXPECT_EQ(Impl().Get_Mapping_Count(), 5u);
    EXPECT_EQ(Impl().Get_Mapping_Capacity(), 7u);
}

// The other side of the limit: 15 - 9 = 6 mappings are left and the capacity stays at 15, where
// five would have shrunk it.
TEST_F(Mapper, RemovalsThatLeaveSixOrMoreKeepTheStorage)
{
    Make_Factory(1);
    m_factory->Activate();
    std::vector<Ref_Ptr<Control_Mapping>> held(15);
    for (u32 i = 0; i < held.size(); ++i)
        m_factory->Create_Control_Mapper(held[i], 200 + i, 0, 1, 1, 1);
    for (u32 i = 0; i < 9; ++i)
        held[i].Reset();
    Step();
    EXPECT_EQ(Impl().Get_Mapping_Count(), 6u);
    EXPECT_EQ(Impl().Get_Mapping_Capacity(), 15u);
}

// Destroying the factory drops only its own reference. The count of 1 is the test's pointer, so
// the lookup by id, which still works, holds no counted reference.
TEST_F(Mapper, MappingHeldPastTheFactoryLivesOn)
{
    Make_Factory(1);
    Ref_Ptr<Control_Mapping> mapping;
    m_factory->Create_Control_Mapper(mapping, 300, 0, 1, 1, 1);
    m_factory.Reset();
    EXPECT_EQ(mapping->Ref_Count(), 1u);
    EXPECT_EQ(Find_Control_Mapping(300), mapping.Get());
}

// --- End to end: a key pushed into SDL's queue reaches a mapping's logical button -------------

/// A controller whose buttons are the keys of the library's keyboard (key code = button index).
class Keyboard_Controller : public pivrex::Controller {
public:
    explicit Keyboard_Controller(pivrex::Input& input) : m_keyboard(input.Create_Keyboard()) {}

    // Passes all four questions on to the keyboard, presses and releases included, unlike
    // Raw_Button. It refers to the controller's keyboard and so must not be used after the
    // controller is gone.
    class Key_Button : public pivrex::Button {
    public:
        Key_Button(pivrex::Keyboard& keyboard, s32 key) : m_keyboard(keyboard), m_key(key) {}
        bool Is_Down() override { return m_keyboard.Is_Down(m_key); }
        bool Is_Up() override { return m_keyboard.Is_Up(m_key); }
        bool Was_Pressed() override { return m_keyboard.Was_Pressed(m_key); }
        bool Was_Released() override { return m_keyboard.Was_Released(m_key); }

    private:
        pivrex::Keyboard& m_keyboard;
        s32 m_key;
    };

    // There are no axes or triggers, as the counts of 0 say, but a caller that asks still gets a
    // neutral object and not an empty pointer.
    Owner_Ptr<pivrex::Axis> Create_Axis(s32) override { return Owner_Ptr<pivrex::Axis>(new pivrex::Dummy_Axis); }
    Owner_Ptr<pivrex::Trigger> Create_Trigger(s32) override
    {
        return Owner_Ptr<pivrex::Trigger>(new pivrex::Dummy_Trigger);
    }
    Owner_Ptr<pivrex::Button> Create_Button(s32 key) override
    {
        return Owner_Ptr<pivrex::Button>(new Key_Button(*m_keyboard, key));
    }
    s32 Get_Axis_Count() override { return 0; }
    s32 Get_Trigger_Count() override { return 0; }
    // As many buttons as key codes, so that each code can be used directly as the source in
    // Map_Button.
    s32 Get_Button_Count() override { return pivrex::Key_Code_Count; }
    void Set_Controller_Value(u32) override {}
    bool Get_Controller_Flag_A() override { return false; }
    bool Get_Controller_Flag_B() override { return false; }

private:
    Owner_Ptr<pivrex::Keyboard> m_keyboard;
};

/// The SDL input object, offering one keyboard-backed controller.
class Keyboard_Input : public pivrex::Input {
public:
    // Wraps the SDL input object and leaves the polling and the keyboards to it; only the
    // controllers are replaced.
    Keyboard_Input() { pivrex::Create_Input(m_sdl); }
    void Poll() override { m_sdl->Poll(); }
    Owner_Ptr<pivrex::Controller> Create_Controller(s32 index) override
    {
        // One controller, then empty pointers, which end the factory's count at 1.
        return index == 0 ? Owner_Ptr<pivrex::Controller>(new Keyboard_Controller(*m_sdl)) : Owner_Ptr<pivrex::Controller>();
    }
    Owner_Ptr<pivrex::Keyboard> Create_Keyboard() override { return m_sdl->Create_Keyboard(); }
    Owner_Ptr<pivrex::Mouse> Create_Mouse() override { return {}; }

private:
    Owner_Ptr<pivrex::Input> m_sdl;
};

// The platform is set up before the scheduler and taken down after it, so the factory and its SDL
// input are destroyed while the platform is still there.
class End_To_End : public vzn::test::Platform_Fixture {
protected:
    void SetUp() override
    {
        Platform_Fixture::SetUp();
        JQZ_Core_Dec_2005::Create_Scheduler(m_step, 0.1f);
        Publish_Schedulers(m_step.Get(), nullptr);
    }
    void TearDown() override
    {
        m_factory.Reset();
        Publish_Schedulers(nullptr, nullptr);
        m_step.Reset();
        Platform_Fixture::TearDown();
    }

    /// What the system cycler's step does: events, then the step scheduler.
    void Step()
    {
        // The order matters: the cycle polls the input, so events must have been pumped by then,
        // or a key pushed just before would show one step later.
        Pump();
        m_step->Cycle(1.0f / 60.0f);
    }

    // Builds a key event with only the type, state and scancode set; SDL_zero clears the rest. The
    // state must agree with the type.
    static void Push_Key(Uint32 type, SDL_Scancode code)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error, so comparing with 1 catches both failures.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_step;
    Owner_Ptr<Control_Mapper_Factory> m_factory;
};

TEST_F(End_To_End, KeyPushedIntoSdlsQueueReachesTheLogicalButtonItIsMappedTo)
{
    Create_Control_Mapper_Factory(m_factory, Owner_Ptr<pivrex::Input>(new Keyboard_Input));
    // Found through the registry name "system" rather than through m_factory, as code that doesn't
    // own the factory would do it.
    Find_Control_Mapper_Factory(Get_Component_Id_Registry().Get_Id("system"))->Activate();
    Ref_Ptr<Control_Mapping> mapping;
    // No axis slots, two button slots and one trigger slot.
    m_factory->Create_Control_Mapper_By_Name(mapping, "menu_controls", 0, 0, 2, 1);
    const s32 confirm = 0, back = 1;
    mapping->Map_Button(pivrex::Key_Return, confirm, 0);
    mapping->Map_Button(pivrex::Key_Backspace, back, 0);
    // The trigger takes a key as its button source and so reads 1 while the space bar is down.
    mapping->Map_Trigger(pivrex::Key_Space, 0, Trigger_From_Button);

    Push_Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Push_Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    // Both keys were pushed before this step, and a single step delivers them together.
    Step();
    EXPECT_TRUE(mapping->Get_Button(confirm)->Is_Down());
    EXPECT_TRUE(mapping->Get_Button(confirm)->Was_Pressed());
    EXPECT_FALSE(mapping->Get_Button(back)->Is_Down());
    EXPECT_EQ(mapping->Get_Trigger(0)->Get_Value(), 1.0f);

    Push_Key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    Step();
    EXPECT_FALSE(mapping->Get_Button(confirm)->Is_Down());
    // The release shows in the step that received the key-up event.
    EXPECT_TRUE(mapping->Get_Button(confirm)->Was_Released());

    // The library's own keyboard sees the same events, in order.
    Owner_Ptr<pivrex::Keyboard> keyboard = pivrex::Input::Instance()->Create_Keyboard();
    // This keyboard is created after both steps and still finds the three events queued, so
    // polling doesn't empty the queue. 1 stands for pressed and 0 for released.
    const pivrex::Key_Event expected[] = {{pivrex::Key_Return, 1}, {pivrex::Key_Space, 1}, {pivrex::Key_Return, 0}};
    for (const pivrex::Key_Event& e : expected) {
        pivrex::Key_Event out = {};
        // Checked before each Pop_Event, so that a missing event ends the test here.
        ASSERT_FALSE(keyboard->Is_Queue_Empty());
        keyboard->Pop_Event(&out);
        EXPECT_EQ(out.key, e.key);
        EXPECT_EQ(out.pressed, e.pressed);
    }
}

TEST_F(End_To_End, WithTheSdlInputLibraryTheFactoryStepAdvancesTheKeyboard)
{
    Owner_Ptr<pivrex::Input> input;
    pivrex::Create_Input(input);
    // Has to be created before the input is moved into the factory, because the pointer is empty
    // after that.
    Owner_Ptr<pivrex::Keyboard> keyboard = input->Create_Keyboard();
    Create_Control_Mapper_Factory(m_factory, std::move(input));
    m_factory->Activate();
    Push_Key(SDL_KEYDOWN, SDL_SCANCODE_F1);
    // Pumping alone hands the event over but must not change what the keyboard reports.
    Pump();
    EXPECT_FALSE(keyboard->Is_Down(pivrex::Key_F1)) << "only the step's poll advances the keyboard";
    Step();
    EXPECT_TRUE(keyboard->Is_Down(pivrex::Key_F1));
    EXPECT_TRUE(keyboard->Was_Pressed(pivrex::Key_F1));
    // No new event: the key is still held, but the press lasts for one step only.
    Step();
    EXPECT_FALSE(keyboard->Was_Pressed(pivrex::Key_F1));
}

} // namespace
} // namespace JQZ_Ombrelite_Jul_2007
