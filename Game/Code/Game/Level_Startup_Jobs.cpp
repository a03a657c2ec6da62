// Level start-up jobs. Handshake messages count only in the job's own phase and role; anything
// else (a late duplicate, a peer out of step) is ignored with a log line.
#include "Game/Level_Startup_Jobs.h"

#include "Game/Entities/Bosses/Boss_Base.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Game_Save_Data.h"
#include "Game/Level_Manager.h"
#include "Game/World/World_Topology.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "System/Command_Line_Options.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

constexpr float Min_Load_Seconds = 2.0f;

// The load screen's least time: none in test runs that skip the level waits.
float Min_Load_Time() { return Get_Skip_Level_Waits_Option() ? 0.0f : Min_Load_Seconds; }

bool Is_Client(const Startup_Links& links)
{
    return links.m_network != nullptr && links.m_network->Is_Client();
}

void Post_Notify_To_Peer(const Startup_Links& links, u32 kind)
{
    const Notify_Event event = {kind};
    if (links.m_system_events != nullptr)
        links.m_system_events->Post(Event_Ids::notify, &event, sizeof(event), Event_Post_Send);
}

void Begin(Basic_Task& task)
{
    task.Basic_Task::Start();
    task.Set_State(Basic_Task::state_running);
}

} // namespace

Startup_Links Startup_Links::Game()
{
    Startup_Links links;
    links.m_network = Get_Network();
    links.m_system_events = Get_System_Event_Manager();
    return links;
}

bool Is_Two_Machine_Game()
{
    const Online_Matching* matching = Get_Online_Matching();
    return matching != nullptr && matching->Get_Current_Player_Cnt() > 1;
}

void Partner_Wait_Job::Give_Up_On_Partner(const char* how)
{
    const char* what = Partner_Wait();
    if (what != nullptr && Is_Two_Machine_Game())
        JQZ_LOG_ERROR("Level start-up: %s waiting for the partner (%s): the game ends", how, what);
}

void Partner_Wait_Job::On_Timeout()
{
    char how[48];
    std::snprintf(how, sizeof how, "%.1f s passed", static_cast<double>(Get_Timeout()));
    Give_Up_On_Partner(how);
    Basic_Task::On_Timeout();
}

// Destroy ------------------------------------------------------------------------------------

Job_Destroy_Level::Job_Destroy_Level(Level_Owner& level, const Startup_Links& links)
    : System_Event_Handler<Notify_Event>(links.m_system_events),
      Network_Synchronizer_Owner(1, links.m_synchronizers), m_level(level), m_links(links)
{
}

void Job_Destroy_Level::Start()
{
    JQZ_LOG("Job_Destroy_Level: Start");
    Begin(*this);
    Synchronize(0, true, -1);
}

void Job_Destroy_Level::Update(float) {}

void Job_Destroy_Level::On_Synchronized(u32)
{
    if (Get_State() != state_running)
        return;
    m_synchronized = true;
    if (!Is_Two_Machine_Game()) {
        m_level.Destroy_Level_For_Startup();
        Set_State(state_succeeded);
    } else if (!Is_Client(m_links)) {
        Post_Notify_To_Peer(m_links, Startup_Notify::destroy_host);
    } else if (m_host_waiting) {
        Destroy_On_Client();
    }
}

void Job_Destroy_Level::Destroy_On_Client()
{
    m_level.Destroy_Level_For_Startup();
    m_destroyed = true;
    Post_Notify_To_Peer(m_links, Startup_Notify::destroy_client);
}

void Job_Destroy_Level::On_Event(const Notify_Event* payload)
{
    const u32 kind = payload->m_kind;
    if (kind != Startup_Notify::destroy_host && kind != Startup_Notify::destroy_client &&
        kind != Startup_Notify::destroy_done)
        return;
    const bool client = Is_Client(m_links);
    // The host may ask before this side has seen the synchronisation complete: hold the request.
    if (kind == Startup_Notify::destroy_host && client && !m_destroyed && !m_host_waiting &&
        (Get_State() == state_new || Get_State() == state_running)) {
        m_host_waiting = true;
        if (Get_State() == state_running && m_synchronized)
            Destroy_On_Client();
        return;
    }
    if (Get_State() != state_running || !m_synchronized) {
        JQZ_LOG_WARNING("Job_Destroy_Level: notify %u out of step, ignored", kind);
        return;
    }
    if (kind == Startup_Notify::destroy_client && !client && !m_destroyed) {
        m_level.Destroy_Level_For_Startup();
        m_destroyed = true;
        Post_Notify_To_Peer(m_links, Startup_Notify::destroy_done);
        Set_State(state_succeeded);
        JQZ_LOG("Job_Destroy_Level: Finish 3");
    } else if (kind == Startup_Notify::destroy_done && client && m_destroyed) {
        Set_State(state_succeeded);
        JQZ_LOG("Job_Destroy_Level: Finish 2");
    } else {
        JQZ_LOG_WARNING("Job_Destroy_Level: notify %u out of step, ignored", kind);
    }
}

// Sync ---------------------------------------------------------------------------------------

Job_Sync::Job_Sync(u32 n, const Startup_Links& links)
    : Network_Synchronizer_Owner(n, links.m_synchronizers), m_n(n)
{
}

const char* Job_Sync::Partner_Wait() const
{
    switch (m_n) {
    case 2: return "its old level gone";
    case 3: return "its level loaded";
    case 4: return "its level's entities made";
    default: return "its start-up step";
    }
}

void Job_Sync::Start()
{
    JQZ_LOG("Job_Sync: Start(%u)", m_n);
    Begin(*this);
    Synchronize(0, true, -1);
}

void Job_Sync::Update(float) {}

void Job_Sync::On_Synchronized(u32)
{
    if (Get_State() != state_running)
        return;
    JQZ_LOG("Job_Sync: Finish(%u,%f)", m_n, static_cast<double>(Get_Synchronized_Time()));
    Set_State(state_succeeded);
}

// World state --------------------------------------------------------------------------------

Job_Serialize_World_State::Job_Serialize_World_State(Ref_Ptr<Save_Game_Data> source, Ref_Ptr<Save_Game_Data> target,
                                                     Network* network)
    : Network_Listener(World_State_NLID, network),
      m_source(source), m_target(target), m_network(network ? network : Get_Network())
{
    JQZ_LOG("Job_Serialize_World_State NLID: %u", World_State_NLID);
}

const char* Job_Serialize_World_State::Partner_Wait() const
{
    // Only the client waits: the host sends its own.
    return m_network != nullptr && m_network->Is_Client() ? "the host's world state" : nullptr;
}

void Job_Serialize_World_State::Start()
{
    JQZ_LOG("Job_Serialize_World_State: Start (NLID: %u)", World_State_NLID);
    Begin(*this);
    if (m_network != nullptr && m_network->Is_Client()) {
        if (m_has_early) {
            m_has_early = false;
            Take(m_early.Begin(), m_early.Size());
            m_early.Clear();
        }
        return;
    }
    Byte_Array bytes;
    m_source->Write_Image(bytes);
    if (m_network != nullptr && Is_Two_Machine_Game())
        m_network->Send(World_State_NLID, bytes.Begin(), bytes.Size(), true);
    m_target->Read_Image(bytes.Begin(), bytes.End());
    JQZ_LOG("Job_Serialize_World_State: Finish");
    Set_State(state_succeeded);
}

void Job_Serialize_World_State::Receive(u32 type, const void* data, u32 size)
{
    if (type != World_State_NLID)
        return;
    const bool waiting = Get_State() == state_running || (Get_State() == state_new && !m_has_early);
    if (!waiting || m_network == nullptr || !m_network->Is_Client()) {
        JQZ_LOG_WARNING("Job_Serialize_World_State: world state not expected now, ignored");
        return;
    }
    if (Get_State() == state_new) {
        // The host got here first: keep the bytes for this job's turn.
        m_early.Resize(data != nullptr ? size : 0);
        if (data != nullptr && size > 0)
            std::memcpy(m_early.Begin(), data, size);
        m_has_early = true;
        return;
    }
    Take(static_cast<const u8*>(data), size);
}

void Job_Serialize_World_State::Take(const u8* data, u32 size)
{
    JQZ_LOG("Job_Serialize_World_State: Client received data.");
    // Read into a fresh record first: a damaged transfer must leave the client's data untouched,
    // and the client's data is later written to its disk.
    Ref_Ptr<Save_Game_Data> received;
    Create_Save_Game_Data(received);
    if (data == nullptr || size != received->Get_Image_Size() || !received->Read_Image(data, data + size) ||
        !Is_Save_Game_Data_Usable(*received)) {
        JQZ_LOG_ERROR("Job_Serialize_World_State: the host's world state is damaged (%u bytes), refused", size);
        Set_State(state_failed);
        return;
    }
    Byte_Array bytes;
    received->Write_Image(bytes);
    m_target->Read_Image(bytes.Begin(), bytes.End());
    JQZ_LOG("Job_Serialize_World_State: Finish");
    Set_State(state_succeeded);
}

// World topology ----------------------------------------------------------------------------

void Job_Update_World_Topology::Start()
{
    JQZ_LOG("Job_Update_World_Topology: Start");
    Begin(*this);
    Ref_Ptr<Save_Game_Data> current;
    m_game.Get_Save_Game(current);
    if (World_Topology* topology = m_game.Get_World_Topology())
        topology->Load(current.Get());
    JQZ_LOG("Job_Update_World_Topology: Finish");
    Set_State(state_succeeded);
}

// Level load ---------------------------------------------------------------------------------

void Job_Load_And_Create_Level::Start()
{
    JQZ_LOG("Job_Load_And_Create_Level: Start");
    Begin(*this);
    Transition_Record& transition = m_game.Get_Transition();
    if (transition.m_level_id == 0 && m_game.Get_World_Topology() != nullptr)
        m_game.Get_World_Topology()->Get_Connection(m_game.Get_Level_Manager()->Get_Level_Id(),
                                                    transition.m_source_portal_id, transition.m_level_id,
                                                    transition.m_target_portal_id);
    m_min_time = Min_Load_Time();
    m_game.Get_Level_Manager()->Load_Level(m_game.Get_World_Topology(), transition.m_level_id);
}

void Job_Load_And_Create_Level::Update(float dt)
{
    m_min_time -= dt;
    if (m_game.Get_Level_Manager()->Is_Level_Loaded() && m_min_time < 0.0f) {
        m_game.Level_Create();
        JQZ_LOG("Job_Load_And_Create_Level: Finish (%.2f)", static_cast<double>(Min_Load_Time() - m_min_time));
        Set_State(state_succeeded);
    }
}

// Level init ---------------------------------------------------------------------------------

Job_Level_Init::Job_Level_Init(Level_Owner& level, const Startup_Links& links)
    : System_Event_Handler<Notify_Event>(links.m_system_events), m_level(level), m_links(links)
{
}

void Job_Level_Init::Start()
{
    JQZ_LOG("Job_Level_Init: Start");
    Begin(*this);
    if (Is_Two_Machine_Game()) {
        if (Is_Client(m_links)) {
            if (m_host_done)
                Finish_On_Client();
            return;
        }
        m_level.Initialize_Level_Entities();
        Post_Notify_To_Peer(m_links, Startup_Notify::level_init);
        JQZ_LOG("Job_Level_Init: Finish");
        Set_State(state_succeeded);
        return;
    }
    JQZ_LOG("Job_Level_Init: Finish");
    m_level.Initialize_Level_Entities();
    Set_State(state_succeeded);
}

void Job_Level_Init::On_Event(const Notify_Event* payload)
{
    if (payload->m_kind != Startup_Notify::level_init)
        return;
    if (!Is_Client(m_links) || m_host_done ||
        (Get_State() != state_running && Get_State() != state_new)) {
        JQZ_LOG_WARNING("Job_Level_Init: notify out of step, ignored");
        return;
    }
    m_host_done = true;
    if (Get_State() == state_running)
        Finish_On_Client();
}

void Job_Level_Init::Finish_On_Client()
{
    m_level.Initialize_Level_Entities();
    Set_State(state_succeeded);
    JQZ_LOG("Job_Level_Init: Finish");
}

// Players, enter, start ----------------------------------------------------------------------

namespace {

// A start or restart at the last checkpoint: the players start on the entity the save names; a
// checkpoint there counts as activated.
void Place_On_Last_Checkpoint(Game_Manager& game)
{
    Ref_Ptr<Save_Game_Data> save;
    game.Get_Save_Game(save);
    const Saved_Location last = save->Get_Last_Checkpoint().Get();
    Entity_Manager* entities = game.Get_Entity_Manager();
    Player_Manager* players = game.Get_Player_Manager();
    if (last.m_words[1] == 0 || entities == nullptr || players == nullptr)
        return;
    Entity_Base* entity = entities->Find_Entity_By_Item_Id(0, last.m_words[1]);
    // No entity of that id: the checkpoint is one of the boss's phases.
    Boss_Base* boss = Boss_Base::Get_Current_Boss(game.Get_Level_Services());
    if (entity == nullptr && boss != nullptr) {
        players->Set_Spawn_Pos(boss->Get_Checkpoint_Pos(last.m_words[1]), 1);
        boss->Start_From_Checkpoint(last.m_words[1]);
        return;
    }
    if (entity == nullptr) {
        JQZ_LOG_WARNING("Job_Player_Init: no entity has the last checkpoint's id 0x%08X; the level's entry is used",
                        last.m_words[1]);
        return;
    }
    // A gate saved as the players came out of it: they start beside it, where its walk-in ends,
    // facing into the level, clear of the box where it counts players in front of it (nearer, it
    // would open for them, and a blow that threw them back would send them through it).
    if (entity->Is_Obj_Type(Transition_Obj::type_id)) {
        const auto* gate = static_cast<const Transition_Obj*>(entity);
        players->Set_Spawn_Pos(gate->Get_Entry_Point(), gate->m_faces_positive ? -1 : 1);
        return;
    }
    if (entity->Is_Obj_Type(Checkpoint_Def::type_id))
        static_cast<Checkpoint_Def*>(entity)->Mark_Activated();
    players->Set_Spawn_Pos(entity->Get_Position(), 1);
}

// A teleport from the world map: the players arrive on the station it chose, which becomes the
// checkpoint saved; the station is no gate to run in from, so the level simply fades in.
void Place_On_Teleport_Station(Game_Manager& game)
{
    Transition_Record& transition = game.Get_Transition();
    const u32 station_id = transition.m_target_portal_id;
    transition.m_target_portal_id = 0;
    Entity_Manager* entities = game.Get_Entity_Manager();
    Player_Manager* players = game.Get_Player_Manager();
    Entity_Base* station =
        station_id != 0 && entities != nullptr ? entities->Find_Entity_By_Item_Id(0, station_id) : nullptr;
    if (station == nullptr || players == nullptr) {
        JQZ_LOG_WARNING("Job_Player_Init: no entity has the teleport's destination id 0x%08X; the level's entry is used",
                        station_id);
        return;
    }
    game.Set_Pending_Checkpoint(station_id, true);
    players->Set_Spawn_Pos(station->Get_Position(), 1);
}

// Back from a challenge room: the players come out of the teleporter that sent them in. The
// teleport is used up either way.
void Place_On_Challenge_Teleporter(Game_Manager& game)
{
    Transition_Record& transition = game.Get_Transition();
    const u32 teleporter_id = transition.m_target_portal_id;
    Entity_Manager* entities = game.Get_Entity_Manager();
    Player_Manager* players = game.Get_Player_Manager();
    Entity_Base* teleporter = teleporter_id != 0 && entities != nullptr
                                  ? entities->Find_Entity_By_Item_Id(Challenge_Teleporter::type_id, teleporter_id)
                                  : nullptr;
    if (teleporter != nullptr && players != nullptr)
        players->Set_Spawn_Pos(teleporter->Get_Position(), 1);
    else
        JQZ_LOG_WARNING("Job_Player_Init: no challenge teleporter has the id 0x%08X; the level's entry is used",
                        teleporter_id);
    transition.m_target_portal_id = 0;
    Ref_Ptr<Save_Game_Data> save;
    game.Get_Save_Game(save);
    if (save)
        save->Get_Last_Challenge_Teleporter().Set(Saved_Location{{0, 0}});
}

} // namespace

void Job_Player_Init::Start()
{
    JQZ_LOG("Job_Player_Init: Start");
    Begin(*this);
    m_game.Set_Pending_Checkpoint(0, false);
    const bool session_spawn = m_game.Was_Session_Spawn_Used();
    if (!session_spawn && m_game.Get_Transition().m_type == Transition_Type::checkpoint_reset)
        m_game.Set_Pending_Checkpoint(0, true);
    if (!session_spawn && m_game.Get_Transition().m_type == Transition_Type::leave_challenge)
        Place_On_Challenge_Teleporter(m_game);
    const u32 type = m_game.Get_Transition().m_type;
    // Through a gate: the gate the players come out of is the checkpoint saved to disk.
    if (!session_spawn && type == Transition_Type::door && m_game.Get_Transition().m_target_portal_id != 0)
        m_game.Set_Pending_Checkpoint(m_game.Get_Transition().m_target_portal_id, true);
    if (!session_spawn && (type == Transition_Type::last_checkpoint || type == Transition_Type::death_restart))
        Place_On_Last_Checkpoint(m_game);
    if (!session_spawn && type == Transition_Type::other_entry_2)
        Place_On_Teleport_Station(m_game);
    // The players are initialised by the game once the whole start-up has succeeded.
    if (Player_Manager* players = m_game.Get_Player_Manager())
        players->Create_Players(m_game.Is_Coop_Game());
    Set_State(state_succeeded);
}

void Job_Level_Enter::Start()
{
    JQZ_LOG("Job_Level_Enter: Start");
    Begin(*this);
    Extract_Serializer_Data(m_game);
    m_game.On_Level_Entered();
    JQZ_LOG("Job_Level_Enter: Finish");
    Set_State(state_succeeded);
}

void Job_Level_Start::Start()
{
    Begin(*this);
    m_game.On_Level_Started();
    Set_State(state_succeeded);
}

// The queue ----------------------------------------------------------------------------------

void Level_Startup_Sequence::Add_Partner_Wait_Job(Partner_Wait_Job* job)
{
    m_partner_waits.Resize(Get_Task_Count(), nullptr);
    m_partner_waits.Append(job);
    Add_Task(job);
}

void Level_Startup_Sequence::On_Timeout()
{
    const s32 current = Get_Current_Index();
    if (current >= 0 && u32(current) < m_partner_waits.Size() && m_partner_waits[u32(current)] != nullptr) {
        char how[64];
        std::snprintf(how, sizeof how, "the start-up's %.1f s passed", static_cast<double>(Get_Timeout()));
        m_partner_waits[u32(current)]->Give_Up_On_Partner(how);
    }
    Task_Sequence::On_Timeout();
}

void Level_Startup_Sequence::On_End()
{
    Task_Sequence::On_End();
    m_partner_waits.Clear();
}

Ref_Ptr<Task_Sequence> Build_Level_Startup(Game_Manager& game)
{
    Transition_Record& transition = game.Get_Transition();
    Ref_Ptr<Save_Game_Data> current;
    game.Get_Save_Game(current);
    if (transition.m_type == Transition_Type::enter_challenge || transition.m_type == Transition_Type::leave_challenge) {
        Game_Session_Parameters params = current->Get_Game_Session_Params().Get();
        params.Set_Game_Mode(transition.m_type == Transition_Type::enter_challenge
                                 ? Game_Session_Parameters::Mode_Challenge
                                 : Game_Session_Parameters::Mode_Story);
        params.m_bytes[40] = 1;
        current->Get_Game_Session_Params().Set(params);
    }

    Ref_Ptr<Save_Game_Data> source;
    if (transition.m_type == Transition_Type::arcade_start) {
        Create_Save_Game_Data(source);
        source->Get_Game_Session_Params().Set(current->Get_Game_Session_Params().Get());
        Ref_Ptr<Save_Game_Data> fresh;
        Create_Save_Game_Data(fresh);
        game.Replace_Level_Start_Snapshot(fresh);
    } else if (transition.m_type == Transition_Type::death_restart) {
        source = Ref_Ptr<Save_Game_Data>(game.Get_Level_Start_Snapshot());
        const float played = current->Get_Time_Played().Get();
        source->Get_Time_Played().Set(played);
        JQZ_LOG("source state: time played %f", static_cast<double>(played));
    } else {
        source = current;
    }

    const Startup_Links links = Startup_Links::Game();
    Level_Startup_Sequence* sequence = new Level_Startup_Sequence;
    Ref_Ptr<Task_Sequence> held(sequence);
    sequence->Add_Partner_Wait_Job(new Job_Destroy_Level(game, links));
    sequence->Add_Partner_Wait_Job(new Job_Sync(2, links));
    sequence->Add_Partner_Wait_Job(new Job_Serialize_World_State(source, current, links.m_network));
    sequence->Add_Task(new Job_Update_World_Topology(game));
    sequence->Add_Task(new Job_Load_And_Create_Level(game));
    sequence->Add_Partner_Wait_Job(new Job_Sync(3, links));
    sequence->Add_Partner_Wait_Job(new Job_Level_Init(game, links));
    sequence->Add_Partner_Wait_Job(new Job_Sync(4, links));
    sequence->Add_Task(new Job_Player_Init(game));
    sequence->Add_Task(new Job_Level_Enter(game));
    sequence->Add_Task(new Job_Level_Start(game));
    return held;
}
