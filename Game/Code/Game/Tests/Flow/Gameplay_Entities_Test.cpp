// Tests of the gameplay step with the level's real entity manager: entities take their view
// objects from the level's viewport checker and come on screen through it.
#include "Flow_Test_Host.h"

#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Game_Manager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Runs the real gameplay step at 60 steps a second with entities that note each call they receive
// in one shared string list. The fixture owns that list and a factory that passes it on to the
// entities it makes, so a test row can clear the list, run one step and compare what was noted.
// The factory goes into the level services before Level_Create, and the entities are made once the
// level has its entity manager. The recorder test at the end needs no game and calls the state
// visitor directly.
constexpr float Entities_Step = 1.0f / 60.0f;

class Noted_Entity : public Entity_Base {
public:
    Noted_Entity(u32 obj_id, const Vec2& position, std::vector<std::string>& notes)
        : Entity_Base(obj_id, position, 0.0f, 0), m_notes(notes)
    {
        m_obj_type = 3;
    }
    // A unit box centred on the position: the entity at (2, 0) spans x 1.5 to 2.5, inside the
    // camera's 16 to each side, while the one at (200, 0) starts at 199.5 and stays out of view.
    AA_Box_2D Get_Bounding_Box() override
    {
        return {m_position.x - 0.5f, m_position.y - 0.5f, m_position.x + 0.5f, m_position.y + 0.5f};
    }
    void Update(float dt) override
    {
        Entity_Base::Update(dt);
        m_notes.push_back("update");
    }
    void On_Enter_Screen() override { m_notes.push_back("enter"); }
    void On_Exit_Screen() override { m_notes.push_back("exit"); }

private:
    std::vector<std::string>& m_notes;
};

class Noted_Factory : public Entity_Factory {
public:
    explicit Noted_Factory(std::vector<std::string>& notes) : m_notes(notes) {}
    // The first argument and the angle are ignored, so whatever is asked for, the result is a
    // Noted_Entity; the factory keeps no pointer to it.
    Entity_Base* Create_Entity(u32, u32 obj_id, const Vec2& position, float) override
    {
        return new Noted_Entity(obj_id, position, m_notes);
    }

private:
    std::vector<std::string>& m_notes;
};

Game_Session_Parameters New_Game()
{
    Game_Session_Parameters p = Game_Session_Parameters::Make_Default();
    p.m_bytes[2] = 1;
    return p;
}

class Gameplay_Entities_Test : public ::testing::Test {
protected:
    Gameplay_Entities_Test()
    {
        Create_Event_Manager(m_system_events, true);
        Create_Event_Manager(m_game_events, false);
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
    }
    // The game goes first, while both event managers are still registered; the registration is
    // then cleared before the members that own the managers are destroyed.
    ~Gameplay_Entities_Test() override
    {
        m_game.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Owner_Ptr<Event_Manager> m_system_events;
    Owner_Ptr<Event_Manager> m_game_events;
    std::vector<std::string> m_notes;
    // Takes a reference to m_notes, which therefore has to be declared above it.
    Noted_Factory m_factory{m_notes};
    Owner_Ptr<Game_Manager> m_game;
};

} // namespace

TEST_F(Gameplay_Entities_Test, Entities_Come_On_Screen_Through_The_Levels_Viewport_Checker)
{
    Create_Game_Manager(m_game, New_Game(), false);
    // The game's entity definitions are its factory from its start; this level's entities are the test's.
    m_game->Get_Level_Services().factory = &m_factory;
    m_game->Level_Create();
    Entity_Manager* entities = m_game->Get_Entity_Manager();
    ASSERT_NE(entities, nullptr);
    // The default camera sees 32 x 18 about the origin.
    Entity_Base* seen = entities->Create_Entity(1, Vec2{2.0f, 0.0f}, 0.0f, 0xFFFF);
    Entity_Base* far = entities->Create_Entity(1, Vec2{200.0f, 0.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(far, nullptr);
    m_game->Initialize_Level_Entities();
    // The entity far out of view counts too: being off screen does not keep its view out of the
    // checker.
    EXPECT_EQ(m_game->Get_Viewport_Checker()->Get_Count(), 2u) << "both views come from the level's checker";

    struct Step_Row {
        const char* what;
        std::vector<std::string> notes;
    };
    // Views are tested at the end of a step, so "enter" shows up one step after the first test. A
    // single "update" per row also proves that the far entity, which shares the list, is not
    // updated.
    const Step_Row rows[] = {
        {"the input of the first step is handed back at the next (play runs a step behind)", {}},
        {"first step: the views are tested at its end", {}},
        {"second step: the entity in view enters and updates", {"enter", "update"}},
        {"third step", {"update"}},
    };
    for (const Step_Row& row : rows) {
        m_notes.clear();
        m_game->Update_Gameplay(Entities_Step);
        EXPECT_EQ(m_notes, row.notes) << row.what;
    }
    m_game->Pause();
    EXPECT_TRUE(entities->Is_Paused());
    m_game->Resume();
    EXPECT_FALSE(entities->Is_Paused());

    m_game->Level_Destroy(true);
    EXPECT_EQ(m_game->Get_Entity_Manager(), nullptr);
    EXPECT_EQ(m_game->Get_Level_Services().views, nullptr) << "the checker is gone with its level";
}

TEST(Entity_State_Recorder, Receives_What_Entity_Visitors_With_The_Record_Flag_Offer)
{
    struct Offer {
        u32 entity_id;
        u32 name_id;
        u32 size;
    };
    struct Listing_Recorder : Entity_State_Recorder {
        void Record(u32 entity_id, u32 name_id, const void*, u32 size, u32) override
        {
            offers.push_back({entity_id, name_id, size});
        }
        std::vector<Offer> offers;
    } recorder;
    const float value = 4.0f;
    // The visitor is a temporary, gone at the end of the statement. Its third argument, 99, comes
    // back as the entity id, and the float gives a size of 4.
    Entity_State_Visitor(nullptr, 7, 99, true, &recorder).Add_Deterministic(0xABCD, &value, sizeof(value));
    Entity_State_Visitor(nullptr, 7, 99, false, &recorder).Add_Deterministic(0xABCD, &value, sizeof(value));
    ASSERT_EQ(recorder.offers.size(), 1u) << "only the visitor with the record flag offers";
    EXPECT_EQ(recorder.offers[0].entity_id, 99u);
    EXPECT_EQ(recorder.offers[0].name_id, 0xABCDu);
    EXPECT_EQ(recorder.offers[0].size, 4u);
}
