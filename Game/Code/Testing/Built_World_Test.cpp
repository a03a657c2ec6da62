// Built_World_Test: a built level's collision and entities in-process.
#include "Built_World_Test.h"

#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Game/Entity_Kinds.h"
#include "Game/Level_Manager.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Scripting.h"
#include "Streaming/Streaming_Database.h"
#include "System/Master_Stream_Container.h"

#include <gtest/gtest.h>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

// The level manager's script table as the spawner run sees it: maths, engine functions, helpers,
// enumerations and the spawner functions.
class Spawner_Script : public Script_Instance, public Level_Script_Host {
public:
    explicit Spawner_Script(Level_Services& level) : m_level(level) {}
    void Register_Functions(lua_State* state) override
    {
        Set_Owner_Pointer(this);
        Level_Manager::Register_Level_Script_Functions(*this, state);
    }
    Level_Services* Get_Script_Level() const override { return &m_level; }

private:
    Level_Services& m_level;
};

} // namespace

// The level goes first, while the scripting, resources and container that its parts were made from
// still exist; the base then takes those down.
void Built_World_Test::TearDown()
{
    Close_Level();
    Boot_Data_Test::TearDown();
}

// Runs within every Step_Until, also during the base's SetUp, when no level exists yet; hence the
// check.
void Built_World_Test::Step_More()
{
    if (m_level)
        m_level->Update();
}

// Looks the name up in stream 0's scene manifests, then steps the loaders until the block has
// arrived, so the caller gets the scene within the call. The handle is emptied first: an unknown
// name, or a wait that gave up, leaves it without a value.
void Built_World_Test::Find_Scene(Resource_Handle& out, u32 name_id, bool)
{
    out.Reset();
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    const JQZ_ORVO::s32 block = stream->Get_When_Ready()->Find(Resource_Both_Scene_Manifests, name_id);
    if (block < 1)
        return;
    m_source->Get_Typed_Block(out, static_cast<u32>(block), Block_Tag("SCNE"));
    Step_Until([&] { return out.Value() != nullptr; });
}

// Loads the level's resources, then turns the scene of its gameplay layer into collision geometry.
// The base's SetUp must have run, as the container and loaders are used throughout.
void Built_World_Test::Open_Collision(const std::string& level, float half_width)
{
    Create_Collision_Manager(m_collision);
    m_level_services.collision = m_collision.Get();
    m_level = Create_Level_Resources(level.c_str());
    // The wait works through m_level: Step_More updates the level only once that member is set.
    ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
    Ref_Ptr<Stream> stream;
    m_container->Get_Stream(stream, 0);
    ASSERT_TRUE(stream && stream->Get_When_Ready());
    m_source = std::make_unique<Stream_Scene_Source>(*stream);
    // Only the first axis follows half_width: 250 gives -250 to 250 there, while the other two
    // stay at -100 to 100.
    m_scene_level = std::make_unique<Level>(Get_Component_Id_Registry().New_Id(),
                                            AA_Box{{-half_width, -100, -100}, {half_width, 100, 100}});
    m_level_services.protoscenes = this;
    const u32* begin;
    const u32* end;
    m_level->Get_Layer_Ids(begin, end);
    // The gameplay layer is an index into the ids, so it must be below their count: with 3 ids, 2
    // passes and 3 fails before begin is read out of range.
    ASSERT_LT(m_level->Get_Gameplay_Layer(), end - begin);
    Resource_Handle scene;
    Find_Scene(scene, begin[m_level->Get_Gameplay_Layer()], false);
    ASSERT_NE(scene.Value(), nullptr);
    m_collision->Add_Level_Geometry(*m_source, *static_cast<const Scene_Desc*>(scene.Value()));
}

void Built_World_Test::Open_Level(const std::string& level, float half_width, bool with_bullets,
                                  const std::string* locator_text)
{
    Open_Collision(level, half_width);
    // An ASSERT inside Open_Collision returns from that function alone; without this check the
    // code would go on with a missing source or collision world.
    if (testing::Test::HasFatalFailure())
        return;
    Create_Event_Manager(m_events, false);
    // The gameplay manager comes first and the system one second; this fixture has no system
    // events.
    Set_Event_Managers(m_events.Get(), nullptr);
    m_level_services.events = m_events.Get();
    m_level_services.views = &m_view;
    m_definitions = Entity_Def_Manager::Create(Game_Entity_Kinds());
    // The definition script, and so the entities' scripts, act for this level.
    m_definitions->Set_Level(&m_level_services);
    m_definitions->Initialize();
    m_level_services.entity_defs = m_definitions.Get();
    m_level_services.factory = m_definitions.Get();
    if (with_bullets)
        Add_Bullets();
    // Made before the spawner runs and initialized after it, so the entities start once the
    // locator script has finished.
    m_entities = std::make_unique<Entity_Manager>(m_level_services);
    m_spawner = std::make_unique<Spawner_Script>(m_level_services);
    // The same instance runs both scripts in turn: the spawner script first, then the locator text
    // or script on top of what it set up. For a level "abc" the latter is
    // "abc.locator_export.lua", found by the hash of that name.
    m_scripting->Start_Instance(Generate_MiniMD5("level_spawner.lua"), m_spawner.get());
    if (locator_text != nullptr)
        m_scripting->Evaluate_String(locator_text->c_str(), m_spawner.get());
    else
        m_scripting->Run_Script(Generate_MiniMD5((level + ".locator_export.lua").c_str()), m_spawner.get());
    m_entities->Initialize();
}

// Needs an open collision world and the event managers in place. The barrage definitions are
// loaded and entered in the services before the bullet manager is made.
void Built_World_Test::Add_Bullets()
{
    m_barrage_defs = Barrage_Def_Manager::Create();
    m_barrage_defs->Set_Level(&m_level_services);
    m_barrage_defs->Load();
    m_level_services.barrage_defs = m_barrage_defs.Get();
    // The bullet manager listens for events: it comes after the event manager.
    m_bullets = std::make_unique<Bullet_Manager>(m_collision.Get());
    m_bullets->Set_Level(&m_level_services);
    m_level_services.bullets = m_bullets.get();
}

// The services learn of the players only after they are created and initialized, so code that
// looks there during those steps does not find this manager yet.
void Built_World_Test::Add_Players_At(const JQZ_ORVO::Vec2& at)
{
    m_players = std::make_unique<Player_Manager>(&m_level_services);
    m_players->Set_Spawn_Pos(at, 1);
    m_players->Create_Players(false);
    m_players->Initialize_Players();
    m_level_services.players = m_players.get();
}

// Takes the parts down roughly in reverse order of making, the entities first because they work on
// the services. Each pointer in m_level_services is cleared before its object is freed, so a
// destructor that looks there finds null and not a dead object.
void Built_World_Test::Close_Level()
{
    m_entities.reset();
    m_level_services.players = nullptr;
    m_players.reset();
    m_level_services.bullets = nullptr;
    m_bullets.reset();
    m_level_services.barrage_defs = nullptr;
    m_barrage_defs.Reset();
    // A script instance goes before the scripting service that ran it.
    m_spawner.reset();
    m_level_services.entity_defs = nullptr;
    m_level_services.factory = nullptr;
    m_definitions.Reset();
    m_level_services.views = nullptr;
    // The program-wide pointers are cleared before m_events is released, as they would otherwise
    // outlive it.
    Set_Event_Managers(nullptr, nullptr);
    m_level_services.events = nullptr;
    m_events.Reset();
    m_level_services.protoscenes = nullptr;
    m_scene_level.reset();
    m_source.reset();
    m_level_services.collision = nullptr;
    m_collision.Reset();
    m_level.Reset();
}
