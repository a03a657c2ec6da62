// Online_Matching: the session's tasks and the join and goodbye messages. Every byte from the peer
// is untrusted: a message counts only in the state and role that expect it, from the session's
// partner, with fields that make sense; anything else is dropped with a log line.
#include "Network/Session/Online_Matching.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"
#include "Network/Network.h"
#include "Network/Network_Listener.h"
#include "Network/Lockstep/Network_Wire.h"
#include "Network/Online_Platform.h"
#include "Online/Online_API.h"
#include "System/Game_Context.h"
#include "Util/Task_Sequence.h"

#include <cstdlib>

using namespace JQZ_ORVO;

namespace {


// Runs a two-player online session as tasks on the network's task queue, and handles the join and
// goodbye messages between the two machines. Create, find, join, start and close each build a
// Matching_Task, let an On_ hook add steps to it, and queue it; the task's Start and On_End then
// move m_state and fill or clear the shared gamer slots, player count, role and session
// properties. Receive checks messages against that same state, and Update watches for errors and a
// lost partner. Tasks reach the matching through a shared Anchor that the destructor empties, so
// each use of it must test for null.
constexpr float Create_Timeout = 30.0f;
constexpr float Find_Timeout = 60.0f;
constexpr float Join_Timeout = 120.0f;
constexpr float Start_Timeout = 30.0f;
// Seconds between two rounds of Update_Gamer. Update counts it down in the lobby and playing
// states.
constexpr float Gamer_Update_Period = 0.1f;

// The find and join wait: 2 to 3 s, so two machines that start together do not meet in step.
float Random_Wait()
{
    // The remainder runs from 0 to 16383, so the result starts at 2.0 and stays just below 3.0; a
    // remainder of 8192 gives 2.5 s.
    return 2.0f + static_cast<float>(std::rand() % 16384) / 16384.0f;
}

// The name of a local user: the platform's, else the online layer's persona.
const char* User_Name(s32 user_index)
{
    // A missing platform and a missing user both fall through to the persona, which does not
    // depend on user_index.
    if (Online_Platform* platform = Online_Platform::Instance())
        if (User* user = platform->Get_User(user_index))
            return user->Get_Name();
    if (ISteamFriends* friends = SteamFriends())
        return friends->GetPersonaName();
    return "";
}

// Counts the update times down and succeeds on the first update that takes the rest below zero. A
// rest of exactly zero still runs: 1.0 s with steps of 0.5 s ends on the third update, not the
// second.
class Wait_Task : public Basic_Task {
public:
    explicit Wait_Task(float seconds) : m_left(seconds) {}
    void Start() override
    {
        Basic_Task::Start();
        Set_State(state_running);
    }
    void Update(float dt) override
    {
        m_left -= dt;
        if (m_left < 0.0f)
            Set_State(state_succeeded);
    }

private:
    float m_left;
};

} // namespace

// The matching registered in the current game context. Both constructors register themselves
// there, and the destructor sets the pointer to null if it still points at the dying object.
Online_Matching* Get_Online_Matching()
{
    return Current_Game_Context().m_online_matching;
}

// Hands the network's messages to the matching. It holds a plain reference, so it must go before
// the matching does; while it exists, Get_Matching_Network takes the network from it rather than
// from the links.
class Online_Matching::Message_Listener : public Network_Listener {
public:
    Message_Listener(Online_Matching& matching, Network* network) : Network_Listener(NLID, network), m_matching(matching) {}
    void Receive(u32 type, const void* data, u32 size) override { m_matching.Receive(type, data, size); }

private:
    Online_Matching& m_matching;
};

// The payload of the talk_status event; any nonzero byte counts as talking.
struct Talk_Status_Event {
    static constexpr u32 Event_Id = Event_Ids::talk_status;
    u8 m_talking;
};

class Online_Matching::Talk_Handler : public Event_Handler<Talk_Status_Event, &Get_System_Event_Manager> {
public:
    Talk_Handler(Online_Matching& matching, Event_Manager* events)
        : Event_Handler<Talk_Status_Event, &Get_System_Event_Manager>(events), m_matching(matching)
    {
    }
    void On_Event(const Talk_Status_Event* payload) override { m_matching.On_Talk_Status(payload->m_talking != 0); }

private:
    Online_Matching& m_matching;
};

// Adds itself to the platform's listeners for exactly its own lifetime. The platform is looked up
// again on removal rather than kept, so one that has gone by then is skipped.
class Online_Matching::Platform_Listener : public Online_Platform_Listener {
public:
    explicit Platform_Listener(Online_Matching& matching) : m_matching(matching)
    {
        if (Online_Platform* platform = Online_Platform::Instance())
            platform->Add_Listener(this);
    }
    ~Platform_Listener() override
    {
        if (Online_Platform* platform = Online_Platform::Instance())
            platform->Remove_Listener(this);
    }
    // Only records the error. The session state stays as it is until a task or Update changes it.
    void On_Connection_Lost() override { m_matching.Set_Error(Network_Error(Network_Error::connection_lost)); }

private:
    Online_Matching& m_matching;
};

// A sequence that records its outcome in the matching when it ends.
class Online_Matching::Matching_Task : public Task_Sequence {
public:
    Matching_Task(Anchor* anchor, float timeout) : m_anchor(anchor), m_timeout(timeout) {}
    float Get_Timeout() const override { return m_timeout; }

protected:
    // Null once the matching is destroyed, which can happen while the task is still on the queue.
    Online_Matching* Matching() const { return m_anchor->m_matching; }

private:
    // A counted reference: the Anchor lives as long as any task that holds it, even when the
    // matching it pointed to is gone.
    Ref_Ptr<Anchor> m_anchor;
    float m_timeout;
};

// Makes this machine the host. Start puts the local user in slot 0, and On_End either opens the
// lobby or takes everything back to idle.
class Online_Matching::Create_Task : public Matching_Task {
public:
    Create_Task(Anchor* anchor, const Network_Properties& properties)
        : Matching_Task(anchor, Create_Timeout), m_properties(properties)
    {
    }
    void Start() override
    {
        // All of this comes before the sequence starts, so that its steps already find the host's
        // gamer and state_creating.
        if (Online_Matching* m = Matching()) {
            // Both errors are cleared: Check_Users copies the network's error into the matching on
            // each update, so an old one left there would come straight back.
            m->m_error = Network_Error();
            if (Network* network = m->Get_Matching_Network())
                network->Clear_Error();
            // The host is in slot 0 and the client in slot 1 on both machines. On_Join, Send_Join
            // and Get_Session_Seed depend on this.
            m->Take_User(m->m_gamers[0], m_properties);
            m->On_Gamer_Added(m->m_gamers[0]);
            m->m_lost_partner = false;
            m->m_state = state_creating;
        }
        Task_Sequence::Start();
    }
    void On_End() override
    {
        // Read before the base class ends the sequence, so that nothing it does to the state can
        // change the outcome handled below.
        const s32 outcome = Get_State();
        Task_Sequence::On_End();
        if (Online_Matching* m = Matching()) {
            if (outcome == state_succeeded) {
                m->m_current_player_cnt = 1;
                m->m_is_host = true;
                m->m_state = state_lobby;
                // Kept only on success. Send_Join reads the game mode, level, chapter and new-game
                // flag from here when it answers a client.
                m->m_session_properties = m_properties;
            } else {
                // A create that fails, times out or is cancelled leaves no half-made session.
                if (outcome == state_timed_out)
                    m->Set_Error(Network_Error(Network_Error::timeout));
                else if (outcome == state_cancelled)
                    m->Set_Error(Network_Error(Network_Error::create_end));
                // Other outcomes are neither logged nor turned into an error here; they only undo
                // the session.
                if (outcome == state_timed_out || outcome == state_cancelled)
                    JQZ_LOG_ERROR("Online_Matching: Create task %s.", outcome == state_timed_out ? "timed out" : "was canceled");
                m->Reset_Gamers();
                m->m_state = state_idle;
            }
            m->m_create_task = Ref_Ptr<Task_Sequence>();
        }
        // The queue goes on with the operations behind this one.
        Set_State(state_succeeded);
    }

private:
    Network_Properties m_properties;
};

// Searches for sessions. The result goes through the list given to On_Find_Game, not through this
// task, which only keeps the state and the errors.
class Online_Matching::Find_Task : public Matching_Task {
public:
    explicit Find_Task(Anchor* anchor) : Matching_Task(anchor, Find_Timeout) {}
    void Start() override
    {
        JQZ_LOG("Task_Find::Start");
        Task_Sequence::Start();
        if (Online_Matching* m = Matching()) {
            m->m_error = Network_Error();
            if (Network* network = m->Get_Matching_Network())
                network->Clear_Error();
            m->m_lost_partner = false;
            m->m_state = state_finding;
        }
    }
    void Cancel() override
    {
        JQZ_LOG("Task_Find::Cancel");
        Task_Sequence::Cancel();
    }
    void On_End() override
    {
        Task_Sequence::On_End();
        if (Online_Matching* m = Matching()) {
            // A search leaves no session behind, so success, time-out and cancel all end in idle,
            // and none of them sets an error here.
            m->m_state = state_idle;
            // From here on Cancel_Find_Game has nothing to cancel and returns at once.
            m->m_find_task = Ref_Ptr<Task_Sequence>();
        }
        // Reported as success whatever happened, so that operations queued behind the search still
        // run.
        Set_State(state_succeeded);
    }
};

// Makes this machine the client. The local user takes slot 1, and slot 0 stays for the host, whose
// gamer On_Join fills in when the answer arrives.
class Online_Matching::Join_Task : public Matching_Task {
public:
    Join_Task(Anchor* anchor, const Network_Properties& properties)
        : Matching_Task(anchor, Join_Timeout), m_properties(properties)
    {
    }
    void Start() override
    {
        if (Online_Matching* m = Matching()) {
            m->Take_User(m->m_gamers[1], m_properties);
            m->m_error = Network_Error();
            if (Network* network = m->Get_Matching_Network())
                network->Clear_Error();
            m->On_Gamer_Added(m->m_gamers[1]);
            m->m_current_player_cnt = 1;
            m->m_lost_partner = false;
            // A flag left from an earlier join would make Join_Sign_In_Job succeed at once and
            // On_Join refuse the new host's answer.
            m->m_join_answered = false;
            // On_Join tells a host's answer from a client's request by this role, so it must be
            // set before any answer can come.
            m->m_is_host = false;
            m->m_state = state_joining;
        }
        Task_Sequence::Start();
    }
    void On_End() override
    {
        const s32 outcome = Get_State();
        Task_Sequence::On_End();
        // With the matching gone there is no state to update and no task pointer to drop.
        Online_Matching* m = Matching();
        if (m == nullptr)
            return;
        switch (outcome) {
        case state_failed:
            JQZ_LOG_ERROR("Online_Matching: Join task failed.");
            m->Reset_Gamers();
            m->m_current_player_cnt = 0;
            m->m_state = state_idle;
            break;
        case state_timed_out:
            JQZ_LOG("Online_Matching: Join task timed out.");
            // No answer in time is shown to the player as a game that is not available, not as a
            // plain time-out.
            m->Set_Error(Network_Error(Network_Error::game_not_available));
            m->m_state = state_idle;
            break;
        case state_succeeded:
            // The partner and the game parameters are in place already: On_Join stored them before
            // it set m_join_answered.
            m->m_state = state_lobby;
            m->m_is_host = false;
            break;
        case state_cancelled:
            JQZ_LOG_WARNING("Online_Matching: Join task was canceled, continuing normally.");
            m->m_is_host = false;
            m->m_state = state_idle;
            // Only a cancel is turned into success. Cancel_Join_Game queues a close right behind
            // this task, and the queue has to go on to it.
            Set_State(state_succeeded);
            break;
        default:
            break;
        }
        m->m_join_task = Ref_Ptr<Task_Sequence>();
    }

private:
    Network_Properties m_properties;
};

// Moves the lobby into play. It runs only if the session is in the lobby when the task gets its
// turn, not when Start_Game is called.
class Online_Matching::Start_Task : public Matching_Task {
public:
    explicit Start_Task(Anchor* anchor) : Matching_Task(anchor, Start_Timeout) {}
    void Start() override
    {
        Online_Matching* m = Matching();
        if (m != nullptr && m->m_state == state_lobby) {
            m->m_state = state_starting;
            m_started = true;
            Task_Sequence::Start();
            return;
        }
        JQZ_LOG_WARNING("Online_Matching: Incorrect state on start task entry.");
        // Starts the plain task instead of the sequence and succeeds at once, so a start in the
        // wrong state does nothing and does not hold up the queue.
        Basic_Task::Start();
        Set_State(state_succeeded);
    }
    void On_End() override
    {
        const s32 outcome = Get_State();
        Task_Sequence::On_End();
        Online_Matching* m = Matching();
        // A start that was turned away also ends as succeeded; without m_started, one that came in
        // state_idle would put the matching into state_playing.
        if (m == nullptr || !m_started)
            return;
        // A start that does not succeed goes back to the lobby with the partner and the session
        // kept.
        if (outcome == state_succeeded)
            m->m_state = state_playing;
        else
            m->m_state = state_lobby;
    }

private:
    // True only if Start found the lobby state and so owns the change of m_state that On_End
    // completes.
    bool m_started = false;
};

// Ends the session. Its step, the goodbye, comes from On_Close_Game; the clearing waits for On_End
// because the goodbye still needs the local gamer's name.
class Online_Matching::Close_Task : public Matching_Task {
public:
    explicit Close_Task(Anchor* anchor) : Matching_Task(anchor, 0.0f) {}
    void Start() override
    {
        Task_Sequence::Start();
        if (Online_Matching* m = Matching()) {
            m->m_error = Network_Error();
            if (Network* network = m->Get_Matching_Network())
                network->Clear_Error();
            // From here on Receive drops join and goodbye messages, so a late one cannot fill
            // slots that are about to be reset.
            m->m_state = state_closing;
        }
    }
    void On_End() override
    {
        Task_Sequence::On_End();
        // Done whatever the outcome. m_error is not touched here, so an error raised while closing
        // can still be read afterwards.
        if (Online_Matching* m = Matching()) {
            m->m_session_properties = Network_Properties();
            m->m_current_player_cnt = 0;
            m->m_state = state_idle;
            m->m_is_host = false;
            m->Reset_Gamers();
            m->m_lost_partner = false;
        }
    }
};

// The client's join request; it succeeds once the matching has taken the host's answer.
class Online_Matching::Join_Sign_In_Job : public Basic_Task {
public:
    Join_Sign_In_Job(Anchor* anchor, bool invited) : m_anchor(anchor), m_invited(invited) {}
    void Start() override
    {
        JQZ_LOG("Join_Sign_In_Job::Start");
        Basic_Task::Start();
        // Sent once, from the client's slot 1. The last argument marks it as a request, so it
        // carries no game parameters.
        if (Online_Matching* m = m_anchor->m_matching)
            m->Send_Join(m->m_gamers[1], m_invited, false);
        Set_State(state_running);
    }
    void Update(float) override
    {
        // On_Join sets the flag when it takes a valid answer. Refused answers leave it false, and
        // the job then runs on until the join sequence is cancelled or reaches its 120 s limit.
        const Online_Matching* m = m_anchor->m_matching;
        if (m != nullptr && m->m_join_answered)
            Set_State(state_succeeded);
    }
    void Cancel() override
    {
        JQZ_LOG_WARNING("Join_Sign_In_Job canceled.");
        Basic_Task::Cancel();
    }

private:
    Ref_Ptr<Anchor> m_anchor;
    bool m_invited;
};

// Says goodbye, then gives the message a second to leave before the session closes.
class Online_Matching::Goodbye_Task : public Wait_Task {
public:
    explicit Goodbye_Task(Anchor* anchor) : Wait_Task(1.0f), m_anchor(anchor) {}
    void Start() override
    {
        // Send_Goodbye does nothing with fewer than two members, but the second is waited out all
        // the same.
        if (Online_Matching* m = m_anchor->m_matching)
            m->Send_Goodbye();
        Wait_Task::Start();
    }

private:
    Ref_Ptr<Anchor> m_anchor;
};

// Construction --------------------------------------------------------------------------------

Online_Matching::Online_Matching() : m_context(&Current_Game_Context()), m_anchor(new Anchor)
{
    // This constructor makes the matching reachable but creates no listeners, so no messages, talk
    // events or platform notices arrive through them, and the destructor sends no goodbye.
    m_anchor->m_matching = this;
    m_context->m_online_matching = this;
}

// Sets up a matching that takes part in a session. Anchor and context are set first, since the
// listeners made after them can call back into the matching.
Online_Matching::Online_Matching(const Matching_Links& links)
    : m_links(links), m_context(&Current_Game_Context()), m_anchor(new Anchor)
{
    m_anchor->m_matching = this;
    m_context->m_online_matching = this;
    m_listener.Reset(new Message_Listener(*this, links.m_network));
    m_platform_listener.Reset(new Platform_Listener(*this));
    // Without an event manager there is no talk handler, and the partner's talking mark is not
    // updated by events.
    if (Event_Manager* events = Get_Matching_Events())
        m_talk_handler.Reset(new Talk_Handler(*this, events));
    Reset_Gamers();
    m_gamer_update_timer = Gamer_Update_Period;
}

// Ends in a fixed order: goodbye, anchor, tasks, listeners, context.
Online_Matching::~Online_Matching()
{
    // The goodbye must go out while m_listener still exists, because Get_Matching_Network asks it
    // for the network. Unlike Goodbye_Task, nothing waits here for the message to leave.
    if (m_state != state_idle && m_listener) {
        JQZ_LOG_WARNING("Online_Matching: Active (%u) in destructor, sending goodbye.", m_state);
        Send_Goodbye();
    }
    // Emptied before the task references are dropped, so a task that ends now or later on the
    // queue finds null instead of a half-destroyed matching.
    m_anchor->m_matching = nullptr;
    m_create_task = m_find_task = m_join_task = Ref_Ptr<Task_Sequence>();
    m_invite = Ref_Ptr<Available_Network_Session>();
    m_talk_handler.Reset();
    m_platform_listener.Reset();
    m_listener.Reset();
    // A newer matching may have registered itself in the meantime; its entry must stay.
    if (m_context->m_online_matching == this)
        m_context->m_online_matching = nullptr;
}

// Asks in order the listener, the links and the game context. The result can be null, and callers
// have to test it.
Network* Online_Matching::Get_Matching_Network() const
{
    if (m_listener)
        return m_listener->Get_Listener_Network();
    return m_links.m_network ? m_links.m_network : m_context->m_network;
}

Event_Manager* Online_Matching::Get_Matching_Events() const
{
    return m_links.m_system_events ? m_links.m_system_events : m_context->m_system_event_manager;
}

void Online_Matching::Reset_Gamers()
{
    m_gamers[0].Reset();
    m_gamers[1].Reset();
}

// Resets the gamer and makes it the local user named by the properties. Without a user index the
// session goes on with user 0 and a log line.
void Online_Matching::Take_User(Network_Gamer& gamer, const Network_Properties& properties)
{
    s32 index = 0;
    if (!properties.Try_Get_Int(npk_user_index, index)) {
        JQZ_LOG_ERROR("Online_Matching: the session properties name no local user; user 0 plays.");
        index = 0;
    }
    // Reset comes first, as it would otherwise undo the index and the name set below.
    gamer.Reset();
    gamer.m_user_index = index;
    gamer.Set_Name(User_Name(index));
}

// Puts an operation on the network's queue and starts the queue. False means the task will not
// run, so its On_End will not clear the caller's task pointer and the caller has to do it.
bool Online_Matching::Queue(Task_Sequence* task)
{
    Network* network = Get_Matching_Network();
    Task_Sequence* queue = network ? network->Get_Task_Queue() : nullptr;
    if (queue == nullptr) {
        JQZ_LOG_ERROR("Online_Matching: no network task queue, the operation does not run.");
        return false;
    }
    queue->Add_Task(task);
    queue->Start();
    return true;
}

// Operations ----------------------------------------------------------------------------------

Ref_Ptr<Task_Sequence> Online_Matching::Create_Game(const Network_Properties& properties)
{
    JQZ_LOG("--- Online_Matching: Create_Game ---");
    if (Network* network = Get_Matching_Network())
        network->Initialize();
    Ref_Ptr<Task_Sequence> task(new Create_Task(m_anchor.Get(), properties));
    // Set before the hook and the queue, so the pointer is valid by the time the task can start or
    // end.
    m_create_task = task;
    JQZ_LOG("Create_Task = %p", static_cast<void*>(task.Get()));
    // The hook must add its steps before Queue, which may start the sequence right away.
    On_Create_Game(*task, properties);
    if (!Queue(task.Get()))
        m_create_task = Ref_Ptr<Task_Sequence>();
    // Returned even when it was not queued; nothing here starts it then.
    return task;
}

Ref_Ptr<Task_Sequence> Online_Matching::Find_Game(const Network_Properties& filter, const Shared_Session_List_Ptr& list)
{
    JQZ_LOG("--- Online_Matching: Find_Game ---");
    if (Network* network = Get_Matching_Network())
        network->Initialize();
    Ref_Ptr<Task_Sequence> task(new Find_Task(m_anchor.Get()));
    m_session_properties = Network_Properties();
    m_find_task = task;
    JQZ_LOG("Find_Task = %p", static_cast<void*>(task.Get()));
    // The random wait is the first step; whatever On_Find_Game adds comes after it.
    task->Add_Task(new Wait_Task(Random_Wait()));
    On_Find_Game(*task, filter, list);
    if (!Queue(task.Get()))
        m_find_task = Ref_Ptr<Task_Sequence>();
    return task;
}

Ref_Ptr<Task_Sequence> Online_Matching::Join_Game(const Network_Properties& properties,
                                                  const Ref_Ptr<Available_Network_Session>& session)
{
    JQZ_LOG("--- Online_Matching: Join_Game ---");
    if (Network* network = Get_Matching_Network())
        network->Initialize();
    Ref_Ptr<Task_Sequence> task(new Join_Task(m_anchor.Get(), properties));
    // Emptied at the call. On_Join fills in the game parameters from the host's answer.
    m_session_properties = Network_Properties();
    m_join_task = task;
    JQZ_LOG("Join_Task = %p", static_cast<void*>(task.Get()));
    // Added before the hook's steps, so the join request leaves only after the random wait.
    task->Add_Task(new Wait_Task(Random_Wait()));
    On_Join_Game(*task, properties, session);
    if (!Queue(task.Get()))
        m_join_task = Ref_Ptr<Task_Sequence>();
    return task;
}

void Online_Matching::Cancel_Find_Game()
{
    if (!m_find_task)
        return;
    JQZ_LOG("--- Online_Matching: Cancel_Find_Game ---");
    m_find_task->Cancel();
}

void Online_Matching::Cancel_Join_Game()
{
    if (!m_join_task)
        return;
    JQZ_LOG("--- Online_Matching: Cancel_Join_Game ---");
    m_join_task->Cancel();
    // A cancelled join leaves the gamers and the player count set. The close that follows clears
    // them and says goodbye if the host is already connected.
    Close_Game();
}

void Online_Matching::Start_Game()
{
    JQZ_LOG("--- Online_Matching: Start_Game ---");
    Ref_Ptr<Task_Sequence> task(new Start_Task(m_anchor.Get()));
    On_Start_Game(*task);
    // The result is not needed: unlike create, find and join, start and close keep no task pointer
    // that would have to be cleared.
    Queue(task.Get());
}

void Online_Matching::Close_Game()
{
    JQZ_LOG("--- Online_Matching: Close_Game ---");
    Ref_Ptr<Task_Sequence> task(new Close_Task(m_anchor.Get()));
    JQZ_LOG("Close_Task = %p", static_cast<void*>(task.Get()));
    On_Close_Game(*task);
    Queue(task.Get());
    if (Network* network = Get_Matching_Network())
        network->Shutdown();
}

// Clears the network's error along with the matching's own; otherwise the next Check_Users would
// bring it back.
void Online_Matching::Clear_Error()
{
    if (Network* network = Get_Matching_Network())
        network->Clear_Error();
    m_error = Network_Error();
}

void Online_Matching::Set_Error(const Network_Error& error)
{
    // Logs when an error arrives and none was held. Further errors are merged silently, so one
    // that Check_Users reports on every update gives one line, not one per frame.
    if (m_error.Is_None() != error.Is_None())
        JQZ_LOG_WARNING("Online_Matching: ERROR \"%s\"", error.Get_Text().C_Str());
    m_error.Merge(error);
}

void Online_Matching::Clear_Invite()
{
    m_invite = Ref_Ptr<Available_Network_Session>();
    m_invite_accepted = false;
}

// The session and the accepted flag are set together here and cleared together in Clear_Invite.
void Online_Matching::Set_Invite(const Ref_Ptr<Available_Network_Session>& session)
{
    m_invite = session;
    m_invite_accepted = true;
}

void Online_Matching::Set_Talking(Network_Gamer& gamer, bool talking)
{
    gamer.Set_Talking(talking);
}

// Hashes the name in slot 0, which is the host's on both machines, so both get their seed from the
// same player without sending it. With fewer than two players the seed is 0.
u32 Online_Matching::Get_Session_Seed() const
{
    if (Get_Current_Player_Cnt() < 2)
        return 0;
    return JQZ_Core_Dec_2005::Generate_MiniMD5(m_gamers[0].m_name.C_Str());
}

void Online_Matching::Send_Goodbye()
{
    Network* network = Get_Matching_Network();
    // With no active network or no second member there is nobody to tell, so this returns quietly;
    // callers need not check first.
    if (network == nullptr || !network->Is_Active() || network->Get_Member_Count() < 2)
        return;
    Network_Wire::Goodbye_Message goodbye;
    Network_Wire::Put_Name(reinterpret_cast<u8*>(goodbye.m_name), Get_Local_Gamer().m_name.C_Str());
    u8 bytes[Network_Wire::Goodbye_Size];
    goodbye.Encode(bytes);
    network->Send(Network_Wire::type_goodbye, bytes, sizeof bytes, true);
    JQZ_LOG("Online_Matching: Sent goodbye message.");
}

// One message type serves both directions: the client's request and, with answer set, the host's
// reply, which adds the game parameters.
void Online_Matching::Send_Join(const Network_Gamer& gamer, bool invited, bool answer)
{
    Network* network = Get_Matching_Network();
    if (network == nullptr)
        return;
    Network_Wire::Join_Message join;
    Network_Wire::Put_Name(reinterpret_cast<u8*>(join.m_name), gamer.m_name.C_Str());
    join.m_invited = invited ? 1 : 0;
    // The receiver tests this id with Is_Partner before it takes the message, so the gamer must
    // have its id by now.
    join.m_steam_id = gamer.m_steam_id;
    if (answer) {
        // Starts as false, so a session without the property is announced as not new.
        bool new_game = false;
        m_session_properties.Try_Get_Bool(npk_is_new_game, new_game);
        join.m_is_new_game = new_game ? 1 : 0;
        m_session_properties.Try_Get_Unsigned(npk_game_mode, join.m_game_mode);
        m_session_properties.Try_Get_Unsigned(npk_game_level, join.m_game_level);
        m_session_properties.Try_Get_Unsigned(npk_arcade_chapter, join.m_arcade_chapter);
    }
    u8 bytes[Network_Wire::Join_Size];
    join.Encode(bytes);
    network->Send(Network_Wire::type_join, bytes, sizeof bytes, true);
}

void Online_Matching::On_Player_Disconnect(Network_Gamer& gamer)
{
    JQZ_LOG_WARNING("Online_Matching: On_Player_Disconnect(%s)", gamer.m_name.C_Str());
    // On_Player_Leave lowers the count to 1, so a second report of the same loss ends here.
    if (m_current_player_cnt != 2)
        return;
    // Set before On_Player_Leave, which can tell by it a lost connection from a goodbye.
    gamer.m_disconnected = true;
    On_Player_Leave(gamer);
}

void Online_Matching::On_Join_Game(Task_Sequence& task, const Network_Properties&,
                                   const Ref_Ptr<Available_Network_Session>& session)
{
    // Stays false when there is no session or it lacks the property.
    bool invited = false;
    if (session)
        session->m_properties.Try_Get_Bool(npk_invited, invited);
    task.Add_Task(new Join_Sign_In_Job(m_anchor.Get(), invited));
}

void Online_Matching::On_Close_Game(Task_Sequence& task)
{
    task.Add_Task(new Goodbye_Task(m_anchor.Get()));
}

void Online_Matching::On_Player_Leave(Network_Gamer& gamer)
{
    JQZ_LOG("Online_Matching: On_Player_Leave(%s)", gamer.m_name.C_Str());
    // The state does not change, and a host with a count of 1 takes the next join as a new
    // partner. The gamer's name and id stay readable.
    m_current_player_cnt = 1;
}

// The default test ends on its first update with test_ok: the local connection is taken as
// working, so a missing partner counts as really gone.
u32 Online_Matching::Update_Connection_Test(float)
{
    JQZ_LOG_WARNING("Running default connection test...");
    return test_ok;
}

// The mode limit is inclusive, the chapter limit exclusive: Max_Game_Mode passes,
// Arcade_Chapter_Count does not.
bool Online_Matching::Are_Game_Parameters_Valid(u32 mode, u32 is_new_game, u32 chapter)
{
    return mode <= Max_Game_Mode && is_new_game <= 1 && chapter < Arcade_Chapter_Count;
}

// Messages ------------------------------------------------------------------------------------

void Online_Matching::Receive(u32 type, const void* data, u32 size)
{
    // Other message types also reach this listener and are meant for others, so they are passed
    // over without a log line.
    if (type != Network_Wire::type_join && type != Network_Wire::type_goodbye)
        return;
    if (m_state == state_closing) {
        JQZ_LOG_WARNING("Online_Matching: Received a message, but already closing.");
        return;
    }
    if (type == Network_Wire::type_join)
        On_Join(data, size);
    else
        On_Goodbye(data, size);
}

// Takes a client's request on the host and the host's answer on the client. Nothing is changed
// until all checks have passed.
void Online_Matching::On_Join(const void* data, u32 size)
{
    Network_Wire::Join_Message join;
    if (!join.Decode(data, size)) {
        JQZ_LOG_WARNING("Online_Matching: Refused a join message of %u bytes: malformed.", size);
        return;
    }
    if (!Is_Partner(join.m_steam_id)) {
        JQZ_LOG_WARNING("Online_Matching: Refused a join from %llu: not the session's partner.",
                        static_cast<unsigned long long>(join.m_steam_id));
        return;
    }
    const bool hosting = m_is_host && (m_state == state_lobby || m_state == state_playing);
    // Only the first answer counts; a repeated one cannot change the game parameters after the
    // join has gone through.
    const bool joining = !m_is_host && m_state == state_joining && !m_join_answered;
    // The partner's slot: 1 on the host, 0 on the client. In neither role this picks slot 0, but
    // the function returns before using it.
    Network_Gamer& remote = m_gamers[hosting ? 1 : 0];
    if (hosting) {
        // A second join from the partner is answered again; one from anyone else is refused.
        if (m_current_player_cnt == 2 && remote.m_steam_id != join.m_steam_id) {
            JQZ_LOG_WARNING("Online_Matching: Refused a join from %llu: the session is full.",
                            static_cast<unsigned long long>(join.m_steam_id));
            return;
        }
    } else if (!joining) {
        JQZ_LOG_WARNING("Online_Matching: Refused a join message in state %u.", m_state);
        return;
    } else if (!Are_Game_Parameters_Valid(join.m_game_mode, join.m_is_new_game, join.m_arcade_chapter)) {
        // Checked on the client only, because the host does not use the parameters in a request.
        JQZ_LOG_WARNING("Online_Matching: Refused a join answer with mode %u, new game %u, chapter %u.",
                        join.m_game_mode, join.m_is_new_game, join.m_arcade_chapter);
        return;
    }
    m_current_player_cnt = 2;
    // Rebuilt from nothing, so a repeated join, or a new partner after one has left, keeps nothing
    // of the old entry.
    remote.Reset();
    remote.Set_Name(join.m_name);
    remote.m_steam_id = join.m_steam_id;
    JQZ_LOG_WARNING("Online_Matching: Player '%s' joined.", remote.m_name.C_Str());
    On_Gamer_Added(remote);
    if (hosting) {
        // The host answers with its own gamer from slot 0, and the parameters come from
        // m_session_properties.
        Send_Join(m_gamers[0], false, true);
        JQZ_LOG("Online_Matching: Sent join response.");
    } else {
        m_session_properties.Set_Unsigned(npk_game_mode, join.m_game_mode);
        m_session_properties.Set_Unsigned(npk_game_level, join.m_game_level);
        m_session_properties.Set_Unsigned(npk_arcade_chapter, join.m_arcade_chapter);
        m_session_properties.Set_Unsigned(npk_is_new_game, join.m_is_new_game);
        // Set after the properties, since Join_Sign_In_Job takes the flag as the sign that the
        // answer is complete. The state stays state_joining until Join_Task ends.
        m_join_answered = true;
    }
    Get_Local_Gamer().Send_Talk_Status();
    On_Join_Message(remote, join.m_invited != 0);
}

void Online_Matching::On_Goodbye(const void* data, u32 size)
{
    if (m_state != state_lobby && m_state != state_playing)
        return;
    Network_Wire::Goodbye_Message goodbye;
    if (!goodbye.Decode(data, size)) {
        JQZ_LOG_WARNING("Online_Matching: Refused a goodbye message of %u bytes: malformed.", size);
        return;
    }
    JQZ_LOG("Online_Matching: Received goodbye message from '%s'.", goodbye.m_name);
    // After a lost connection the count is already 1, so a goodbye that comes late does not make
    // the partner leave twice.
    if (m_current_player_cnt != 2)
        return;
    // Only the partner's packets get here: the one who leaves is the remote gamer, whatever name
    // the message carries. Its place in the lobby is not asked again: a leaving partner may have
    // left the lobby before its goodbye arrives.
    Network_Gamer& remote = Get_Remote_Gamer();
    if (remote.m_steam_id == 0) {
        JQZ_LOG_WARNING("Online_Matching: goodbye ignored: no partner has joined.");
        return;
    }
    On_Player_Leave(remote);
}

void Online_Matching::On_Talk_Status(bool talking)
{
    // Without a partner there is no remote gamer to mark.
    if (m_current_player_cnt == 2)
        Get_Remote_Gamer().Set_Talking(talking);
}

// Update --------------------------------------------------------------------------------------

void Online_Matching::Check_Users()
{
    // Network and sign-in errors are gathered here first, then handed to Set_Error in one call.
    Network_Error error;
    if (Network* network = Get_Matching_Network())
        error = network->Get_Error();
    Online_Platform* platform = Online_Platform::Instance();
    for (const Network_Gamer& gamer : m_gamers) {
        // The partner's user lives on the other machine, so only local gamers are checked for
        // being signed in.
        if (!gamer.Is_Local() || platform == nullptr)
            continue;
        User* user = platform->Get_User(gamer.m_user_index);
        // A user the platform does not know is not an error; only a known one that has signed out
        // is.
        if (user != nullptr && !user->Is_Signed_In())
            error.Merge_Code(Network_Error::user_not_signed_in);
    }
    if (error.Is_Error())
        Set_Error(error);
}

void Online_Matching::Update(float dt)
{
    // A range test: it depends on the order of the state values, so a new state placed between
    // these two would be treated like them.
    if (m_state >= state_creating && m_state <= state_joining) {
        Check_Users();
    } else if (m_state == state_lobby || m_state == state_playing) {
        Check_Users();
        Network* network = Get_Matching_Network();
        // No network counts as one member, so a partner is then taken as lost.
        const u32 members = network ? network->Get_Member_Count() : 1;
        // The player count stays 2 while a connection test runs; m_lost_partner keeps the same
        // loss from being handled again on each of those updates.
        if (members < 2 && m_current_player_cnt == 2 && !m_lost_partner) {
            m_lost_partner = true;
            JQZ_LOG_ERROR("Online_Matching: Lost connection to a player.");
            // A running test postpones the verdict: m_partner_check tells Advance_Connection_Test
            // whom it is for. If no test can start, the partner counts as disconnected at once.
            if (Start_Connection_Test())
                m_partner_check = true;
            else
                On_Player_Disconnect(Get_Remote_Gamer());
        }
        m_gamer_update_timer -= dt;
        if (m_gamer_update_timer < 0.0f) {
            // Set afresh, not carried over. With steps of 0.016 s the timer is at 0.004 after six
            // updates and fires on the seventh, so a round comes about every 0.112 s.
            m_gamer_update_timer = Gamer_Update_Period;
            for (u32 i = 0; i < m_current_player_cnt && i < 2; ++i)
                Update_Gamer(m_gamers[i]);
        }
    }
    // Called in every state, so a test begun in the lobby still finishes after the session has
    // closed.
    Advance_Connection_Test(dt);
}

// True means a result will come, from a new test or from one already running; false means the
// caller must decide without one.
bool Online_Matching::Start_Connection_Test()
{
    if (m_connection_test == test_running) {
        JQZ_LOG("Online_Matching: Connection test already running.");
        return true;
    }
    if (!Begin_Connection_Test())
        return false;
    JQZ_LOG("Online_Matching: Connection test started.");
    m_connection_test = test_running;
    return true;
}

// Steps a running test and acts on its result. A failed test means this machine's own connection
// is at fault, a passed one that the partner is gone.
void Online_Matching::Advance_Connection_Test(float dt)
{
    if (m_connection_test != test_running)
        return;
    u32 result = Update_Connection_Test(dt);
    if (result == test_running) {
        Network* network = Get_Matching_Network();
        const Network_Error platform = network ? network->Get_Platform_Error() : Network_Error();
        // Still running and no platform error: wait for the next update. With an error there is no
        // point in waiting, and the test ends as failed.
        if (!platform.Is_Error())
            return;
        JQZ_LOG("Network connection error, while performing connection test.");
        Set_Error(platform);
        result = test_failed;
    }
    if (result == test_failed) {
        JQZ_LOG("Connection test failed.");
        Set_Error(Network_Error(Network_Error::connection_lost));
    } else if (result == test_ok) {
        JQZ_LOG("Connection test ok.");
        // A test that was not started for a missing partner must not disconnect anyone.
        if (m_partner_check) {
            JQZ_LOG("The other player really disconnected.");
            On_Player_Disconnect(Get_Remote_Gamer());
        }
    } else {
        JQZ_LOG_ERROR("Update_Connection_Test returned an invalid value");
        // An unknown result ends the test as failed, but unlike a real failure it sets no error.
        result = test_failed;
    }
    // Storing a final result is what ends the test and lets Start_Connection_Test begin another.
    m_connection_test = result;
    m_partner_check = false;
}
