// Network_Synchronizer: the two co-op machines agree that both reached the same point. An owner
// asks for synchronization n; the manager runs one handshake per request and reports back.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"

#include <functional>

class Network;
class Online_Matching;

/// Payload of synchronizer (event 1): a proposal and its answers.
struct Synchronizer_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::synchronizer;
    enum Kind : JQZ_ORVO::u32 { kind_proposal = 0, kind_accept = 1, kind_out_of_sync = 2, kind_give_up = 3 };
    JQZ_ORVO::u32 m_sync_id;
    JQZ_ORVO::u32 m_kind;
    float m_window;
    /// The proposed moment on the network clock.
    float m_moment;
    /// 1 for the first proposal.
    JQZ_ORVO::u32 m_count;
};
static_assert(sizeof(Synchronizer_Event) == 20, "synchronizer payload");

/// Payload of synchronizer_init (event 2): the host's request and the client's answer.
struct Synchronizer_Init_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::synchronizer_init;
    enum Kind : JQZ_ORVO::u32 { kind_request = 0, kind_answer = 1, kind_reset = 2 };
    JQZ_ORVO::u32 m_sync_id;
    JQZ_ORVO::u32 m_kind;
    /// The host's clock at sending, echoed unchanged in the answer.
    float m_time;
};
static_assert(sizeof(Synchronizer_Init_Event) == 12, "synchronizer_init payload");

/// Payload of network_error (event 3): a Network_Error code.
struct Network_Error_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::network_error;
    JQZ_ORVO::u32 m_code;
};
static_assert(sizeof(Network_Error_Event) == 4, "network_error payload");

/// What a manager's handshakes talk through; null members mean the game's own.
struct Synchronizer_Links {
    Event_Manager* m_events = nullptr;
    Network* m_network = nullptr;
    Online_Matching* m_matching = nullptr;
    /// Seconds on the network clock (default: the network's Get_Time, else Network_Clock::Now).
    std::function<float()> m_clock;
};

class Network_Synchronizer_Manager;
struct Game_Context;

/// The party that asks: synchronization n of this owner has the id id base + n.
class Network_Synchronizer_Owner {
public:
    /// Registers with the given manager, or with the game's (looked up at each use) when none.
    explicit Network_Synchronizer_Owner(JQZ_ORVO::u32 id_base, Network_Synchronizer_Manager* manager = nullptr);
    /// Unregisters and drops this owner's running synchronizations.
    virtual ~Network_Synchronizer_Owner();

    /// Starts synchronization n (restarts it when it runs). immediate: done as soon as the partner
    /// answers, without agreeing on a moment. max_tries: host requests before giving up (negative:
    /// 512).
    void Synchronize(JQZ_ORVO::u32 n, bool immediate, JQZ_ORVO::s32 max_tries);
    /// Seconds the last completed synchronization took; -1 before one completes.
    float Get_Synchronized_Time() const { return m_time; }
    JQZ_ORVO::u32 Get_Id_Base() const { return m_id_base; }

    /// Synchronization n completed on this machine.
    virtual void On_Synchronized(JQZ_ORVO::u32 n) = 0;
    /// Synchronization n failed (also raised locally as network_error).
    virtual void On_Synchronize_Failed(JQZ_ORVO::u32) {}

private:
    friend class Network_Synchronizer_Manager;
    Network_Synchronizer_Manager* Manager() const;

    JQZ_ORVO::u32 m_id_base;
    float m_time = -1.0f;
    Network_Synchronizer_Manager* m_manager;
};

/// One running handshake.
class Network_Synchronizer : private Event_Handler<Synchronizer_Event, &Get_System_Event_Manager>,
                             private Event_Handler<Synchronizer_Init_Event, &Get_System_Event_Manager> {
public:
    enum State : JQZ_ORVO::u32 {
        state_idle = 0,
        state_waiting_for_host = 1,
        state_handshake = 2,
        state_countdown = 3,
        state_failed = 4,
        state_out_of_sync = 5,
        state_too_many_tries = 6,
        state_done = 7,
    };
    /// Proposals before a side gives up.
    static constexpr JQZ_ORVO::u32 Max_Proposals = 32;
    /// A window (twice a round trip) above this is not believed.
    static constexpr float Max_Window = 60.0f;

    Network_Synchronizer(const Synchronizer_Links& links, JQZ_ORVO::u32 sync_id, JQZ_ORVO::s32 max_tries,
                         bool tolerant);
    ~Network_Synchronizer() override;

    /// (Re)starts the handshake; delay: the countdown of a lone machine and the margin of the
    /// proposed moment (not positive: the default 0.1 s).
    void Suggest(bool immediate, float delay);
    void Update(float dt);
    JQZ_ORVO::u32 Get_State() const { return m_state; }
    float Get_Off_By() const { return m_off_by; }
    /// A client's immediate synchronization that ended at its answer: the answer may yet be lost
    /// (a link that drops behind it), and the host then asks again.
    bool Was_Answered_At_Once() const { return m_answered_at_once; }

    void On_Event(const Synchronizer_Event* payload) override;
    void On_Event(const Synchronizer_Init_Event* payload) override;

private:
    float Now() const;
    /// Now on the host's clock: the host's own; on the client, its own moved by what the host's
    /// request and proposal showed of the host's clock (the machines' clocks need not agree).
    float Host_Now() const;
    bool Is_Host() const;
    JQZ_ORVO::u32 Player_Count() const;
    void Send_Request();
    void Post(const Synchronizer_Event& event);
    void Post(const Synchronizer_Init_Event& event);
    void Count_Down_To(float moment, float now);

    const Synchronizer_Links& m_links;
    JQZ_ORVO::u32 m_state = state_idle;
    float m_countdown = 0.0f;
    JQZ_ORVO::u32 m_sync_id;
    JQZ_ORVO::u32 m_tries = 0;
    float m_retry_timer = 0.0f;
    float m_off_by = 0.0f;
    // The client's view of the host's clock: host minus client, and when the request came.
    float m_host_offset = 0.0f;
    float m_request_seen = 0.0f;
    bool m_offset_refined = false;
    float m_default_delay = 0.1f;
    bool m_immediate = false;
    bool m_proposed = false; // this side sent a proposal and waits for the answer
    bool m_answered_at_once = false;
    JQZ_ORVO::u32 m_max_tries;
    bool m_tolerant;
};

/// Runs the synchronizations of the registered owners; the game's one is global and updated once
/// per frame by the game screen.
class Network_Synchronizer_Manager {
public:
    /// A manager over the given links; global: becomes the game's (Get).
    explicit Network_Synchronizer_Manager(const Synchronizer_Links& links = Synchronizer_Links(), bool global = true);
    virtual ~Network_Synchronizer_Manager();

    /// The game's manager, or null.
    static Network_Synchronizer_Manager* Get();

    /// Advances every handshake and reports the ended ones to their owners.
    virtual void Update(float dt);

    void Register(Network_Synchronizer_Owner* owner);
    void Unregister(Network_Synchronizer_Owner* owner);
    void Synchronize(Network_Synchronizer_Owner* owner, JQZ_ORVO::u32 n, bool immediate, JQZ_ORVO::s32 max_tries);
    /// The running handshake of owner's synchronization n, or null.
    Network_Synchronizer* Find(const Network_Synchronizer_Owner* owner, JQZ_ORVO::u32 n) const;
    const Synchronizer_Links& Get_Links() const { return m_links; }

private:
    struct Record {
        Network_Synchronizer_Owner* m_owner;
        JQZ_ORVO::u32 m_n;
        Network_Synchronizer* m_synchronizer;
        float m_start_time;
    };
    void Drop(JQZ_ORVO::u32 index);
    void Forget_Answered();

    Synchronizer_Links m_links;
    JQZ_ORVO::Vector<Network_Synchronizer_Owner*> m_owners;
    JQZ_ORVO::Vector<Record> m_records;
    // The client's last synchronization that ended at its answer, kept to answer the host's
    // repeats of the same request until this machine begins another synchronization (the host
    // cannot ask that id again for anything later before then).
    Network_Synchronizer* m_answered = nullptr;
    bool m_global;
    Game_Context* m_context = nullptr; // where a global manager registered at construction
};

/// Creates the game's manager into holder.
void Create_Network_Synchronizer_Manager(JQZ_ORVO::Owner_Ptr<Network_Synchronizer_Manager>& holder);
