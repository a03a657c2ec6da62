// The jobs that enter a level: destroy the old one, meet the partner, take the host's world
// state, build, initialise and start the new level.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Events/Event_Handler.h"
#include "Game/World/Game_Events.h"
#include "Network/Network_Listener.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Save_Game_Data.h"
#include "Util/Task_Sequence.h"

class Game_Manager;

/// Listener id of the world-state message.
constexpr JQZ_ORVO::u32 World_State_NLID = 5;

/// Notify kinds of the start-up handshakes.
namespace Startup_Notify {
enum : JQZ_ORVO::u32 { level_init = 18, destroy_host = 20, destroy_done = 21, destroy_client = 22 };
}

/// True in an online game that both machines play (the handshakes need the partner).
bool Is_Two_Machine_Game();

/// What the handshake jobs do to the level when their turn comes.
class Level_Owner {
public:
    virtual ~Level_Owner() = default;
    /// Tears the current level down (gathering its state on the host).
    virtual void Destroy_Level_For_Startup() = 0;
    /// Creates the level's entities.
    virtual void Initialize_Level_Entities() = 0;
};

/// The network and system event manager a job talks through (the game's by default; a second
/// machine's in loopback tests).
struct Startup_Links {
    Network* m_network = nullptr;
    Event_Manager* m_system_events = nullptr;
    /// The synchronizer manager (null: the game's).
    Network_Synchronizer_Manager* m_synchronizers = nullptr;
    /// The game's own.
    static Startup_Links Game();
};

/// A start-up job that may wait on the partner. Running out of time while it does (its own 30 s,
/// or the whole start-up's) is the start-up's time-out like any other; in a two-machine game the
/// log names what was waited for.
class Partner_Wait_Job : public Basic_Task {
public:
    void On_Timeout() override;
    /// The wait on the partner ended without it (how, in a word): logged in a two-machine game.
    void Give_Up_On_Partner(const char* how);

protected:
    Partner_Wait_Job() = default;
    /// What this job waits for from the partner now; null when it waits on nothing the partner does.
    virtual const char* Partner_Wait() const = 0;
};

/// Tears the old level down: the client first, then the host.
class Job_Destroy_Level : public Partner_Wait_Job,
                          private System_Event_Handler<Notify_Event>,
                          private Network_Synchronizer_Owner {
public:
    Job_Destroy_Level(Level_Owner& level, const Startup_Links& links);
    void Start() override;
    void Update(float dt) override;

private:
    const char* Partner_Wait() const override { return "its old level torn down"; }
    void On_Event(const Notify_Event* payload) override;
    void On_Synchronized(JQZ_ORVO::u32 n) override;

    void Destroy_On_Client();

    Level_Owner& m_level;
    Startup_Links m_links;
    bool m_synchronized = false;
    bool m_destroyed = false;
    bool m_host_waiting = false; // the host's request came before this side's synchronisation
};

/// Waits until both machines reach sync id n.
class Job_Sync : public Partner_Wait_Job, private Network_Synchronizer_Owner {
public:
    Job_Sync(JQZ_ORVO::u32 n, const Startup_Links& links);
    void Start() override;
    void Update(float dt) override;

private:
    const char* Partner_Wait() const override;
    void On_Synchronized(JQZ_ORVO::u32 n) override;
    JQZ_ORVO::u32 m_n;
};

/// Gives the client the host's world state. The host (and a lone machine) sends the source record
/// and reads it into the target; the client takes the first record that arrives (held until the
/// job's turn when it comes early) and refuses one that is damaged (the start-up then fails; the
/// client's data stays as it was).
class Job_Serialize_World_State : public Partner_Wait_Job, private Network_Listener {
public:
    Job_Serialize_World_State(JQZ_ORVO::Ref_Ptr<Save_Game_Data> source, JQZ_ORVO::Ref_Ptr<Save_Game_Data> target,
                              Network* network = nullptr);
    void Start() override;
    void Update(float) override {}
    float Get_Timeout() const override { return 20.0f; }

private:
    const char* Partner_Wait() const override;
    void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size) override;
    void Take(const JQZ_ORVO::u8* data, JQZ_ORVO::u32 size);

    JQZ_ORVO::Vector<JQZ_ORVO::u8> m_early;
    bool m_has_early = false;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_source;
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> m_target;
    Network* m_network;
};

/// Re-reads the world topology from the current save data.
class Job_Update_World_Topology : public Basic_Task {
public:
    explicit Job_Update_World_Topology(Game_Manager& game) : m_game(game) {}
    void Start() override;
    void Update(float) override {}

private:
    Game_Manager& m_game;
};

/// Loads the destination level (at least 2 s) and creates it. No time-out of its own: level data
/// that never comes is ended by the whole start-up's.
class Job_Load_And_Create_Level : public Basic_Task {
public:
    explicit Job_Load_And_Create_Level(Game_Manager& game) : m_game(game) {}
    void Start() override;
    void Update(float dt) override;
    float Get_Timeout() const override { return 0.0f; }

private:
    Game_Manager& m_game;
    float m_min_time = 0.0f;
};

/// Initialises the level's entities; in a two-machine game the host first, then the client.
class Job_Level_Init : public Partner_Wait_Job, private System_Event_Handler<Notify_Event> {
public:
    Job_Level_Init(Level_Owner& level, const Startup_Links& links);
    void Start() override;
    void Update(float) override {}

private:
    const char* Partner_Wait() const override { return "the host's level entities made"; }
    void On_Event(const Notify_Event* payload) override;
    void Finish_On_Client();
    Level_Owner& m_level;
    Startup_Links m_links;
    bool m_host_done = false; // the host's notify came before this job's turn
};

/// Places the players by the transition type.
class Job_Player_Init : public Basic_Task {
public:
    explicit Job_Player_Init(Game_Manager& game) : m_game(game) {}
    void Start() override;
    void Update(float) override {}

private:
    Game_Manager& m_game;
};

/// Brings the save data into the level and enters it.
class Job_Level_Enter : public Basic_Task {
public:
    explicit Job_Level_Enter(Game_Manager& game) : m_game(game) {}
    void Start() override;
    void Update(float) override {}

private:
    Game_Manager& m_game;
};

/// Starts the level: the clock, the intro screens.
class Job_Level_Start : public Basic_Task {
public:
    explicit Job_Level_Start(Game_Manager& game) : m_game(game) {}
    void Start() override;
    void Update(float) override {}

private:
    Game_Manager& m_game;
};

/// The queue of a level's start-up: the whole of it must finish within the default 30 s of steps.
/// Running out of time while a job waits on the partner is logged as the job's own time-out is.
class Level_Startup_Sequence : public Task_Sequence {
public:
    /// Appends a job that may wait on the partner.
    void Add_Partner_Wait_Job(Partner_Wait_Job* job);
    void On_Timeout() override;
    void On_End() override;

private:
    // Per sub-task index: the job when it may wait on the partner, else null (held by the queue).
    JQZ_ORVO::Vector<Partner_Wait_Job*> m_partner_waits;
};

/// Builds the queue for the game's current transition record (and adjusts the save data's mode
/// for challenge entries and exits).
JQZ_ORVO::Ref_Ptr<Task_Sequence> Build_Level_Startup(Game_Manager& game);
