// Network_Synchronizer: host request (repeated) -> client answer -> host proposal -> client accept;
// both then count down to the agreed moment. Times are on the network clock and compared only
// through Network_Clock::Diff. The peer's messages count only in the role and state that expect
// them, so a late duplicate or a forged message moves nothing.
#include "Network/Lockstep/Network_Synchronizer.h"

#include "Core/Log.h"
#include "Network/Network.h"
#include "Network/Lockstep/Network_Clock.h"
#include "Network/Network_Error.h"
#include "Network/Session/Online_Matching.h"
#include "System/Game_Context.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Pace of a waiting host: each time this many seconds run out it repeats its request, until an
// answer ends the repeats.
constexpr float Retry_Seconds = 0.2f;
// Taken for a negative max_tries, while 0 passes through and switches the limit off. At one
// request per 0.2 s, 512 tries last a little over 102 s.
constexpr u32 Default_Max_Tries = 512;

Event_Manager* Events_Of(const Synchronizer_Links& links)
{
    return links.m_events ? links.m_events : Get_System_Event_Manager();
}

Network* Network_Of(const Synchronizer_Links& links)
{
    return links.m_network ? links.m_network : Get_Network();
}

// The clock given in the links goes first, then the network's time, then the wall clock. The
// manager hands its own links to its synchronizers, so their handshake times and its start times
// come from the same source.
float Now_Of(const Synchronizer_Links& links)
{
    if (links.m_clock)
        return links.m_clock();
    if (const Network* network = Network_Of(links))
        return network->Get_Time();
    return Network_Clock::Now();
}

} // namespace

// Owner ---------------------------------------------------------------------------------------

Network_Synchronizer_Owner::Network_Synchronizer_Owner(u32 id_base, Network_Synchronizer_Manager* manager)
    : m_id_base(id_base), m_manager(manager)
{
    if (Network_Synchronizer_Manager* m = Manager())
        m->Register(this);
}

Network_Synchronizer_Owner::~Network_Synchronizer_Owner()
{
    // The manager is looked up again because a global one may have gone since; one passed to the
    // constructor must outlive this owner. Unregister also drops the owner's running
    // synchronizers, whose records hold a raw pointer to it.
    if (Network_Synchronizer_Manager* m = Manager())
        m->Unregister(this);
}

Network_Synchronizer_Manager* Network_Synchronizer_Owner::Manager() const
{
    return m_manager ? m_manager : Network_Synchronizer_Manager::Get();
}

void Network_Synchronizer_Owner::Synchronize(u32 n, bool immediate, s32 max_tries)
{
    Network_Synchronizer_Manager* manager = Manager();
    if (manager == nullptr) {
        JQZ_LOG_WARNING("Network_Synchronizer(%u): no synchronizer manager, synchronization failed", m_id_base + n);
        // The failure is reported from inside the call, so the owner must expect
        // On_Synchronize_Failed before Synchronize returns.
        On_Synchronize_Failed(n);
        return;
    }
    manager->Synchronize(this, n, immediate, max_tries);
}

// Synchronizer --------------------------------------------------------------------------------

Network_Synchronizer::Network_Synchronizer(const Synchronizer_Links& links, u32 sync_id, s32 max_tries, bool tolerant)
    : Event_Handler<Synchronizer_Event, &Get_System_Event_Manager>(Events_Of(links)),
      Event_Handler<Synchronizer_Init_Event, &Get_System_Event_Manager>(Events_Of(links)),
      m_links(links),
      m_sync_id(sync_id),
      m_max_tries(max_tries < 0 ? Default_Max_Tries : static_cast<u32>(max_tries)),
      m_tolerant(tolerant)
{
}

Network_Synchronizer::~Network_Synchronizer() = default;

float Network_Synchronizer::Now() const { return Now_Of(m_links); }

float Network_Synchronizer::Host_Now() const
{
    // On a client this is only as good as the offset learnt from the host's request and corrected
    // by its proposal.
    return Is_Host() ? Now() : Network_Clock::Add(Now(), m_host_offset);
}

bool Network_Synchronizer::Is_Host() const
{
    const Network* network = Network_Of(m_links);
    // Without a network this side counts as the host, so its own clock needs no offset.
    return network == nullptr || network->Is_Host();
}

u32 Network_Synchronizer::Player_Count() const
{
    const Online_Matching* matching = m_links.m_matching ? m_links.m_matching : Get_Online_Matching();
    // Without a matching the count is 0, which Suggest treats as playing alone.
    return matching ? matching->Get_Current_Player_Cnt() : 0;
}

void Network_Synchronizer::Post(const Synchronizer_Event& event)
{
    if (Event_Manager* events = Events_Of(m_links))
        events->Post(Event_Ids::synchronizer, &event, sizeof(event), Event_Post_Send);
}

void Network_Synchronizer::Post(const Synchronizer_Init_Event& event)
{
    if (Event_Manager* events = Events_Of(m_links))
        events->Post(Event_Ids::synchronizer_init, &event, sizeof(event), Event_Post_Send);
}

// Starts the exchange, or starts it over. With fewer than two players there is nobody to agree
// with and the countdown begins at once, even for immediate; otherwise a host sends its first
// request and a client waits for one. A delay of 0 or less leaves m_default_delay in force.
void Network_Synchronizer::Suggest(bool immediate, float delay)
{
    m_immediate = immediate;
    m_proposed = false;
    if (Player_Count() < 2) {
        m_state = state_countdown;
        m_countdown = delay > 0.0f ? delay : m_default_delay;
        return;
    }
    m_tries = 0;
    // Stored because the host needs it again later, when it adds it to the moment of its proposal.
    if (delay > 0.0f)
        m_default_delay = delay;
    if (Is_Host())
        Send_Request();
    else
        m_state = state_waiting_for_host;
}

void Network_Synchronizer::Send_Request()
{
    ++m_tries;
    // The count already includes this request: with a limit of 3, three requests go out and the
    // fourth attempt ends the exchange without posting.
    if (m_max_tries > 0 && m_tries > m_max_tries) {
        JQZ_LOG_ERROR("Network_Synchronizer(%u): Too many tries (%d)", m_sync_id, static_cast<int>(m_tries));
        m_state = state_too_many_tries;
        return;
    }
    m_retry_timer = Retry_Seconds;
    m_state = state_handshake;
    // Each repeat carries its own sending time, which the client echoes, so the round trip is
    // measured from the request that was answered and not from the first one.
    Post(Synchronizer_Init_Event{m_sync_id, Synchronizer_Init_Event::kind_request, Now()});
}

void Network_Synchronizer::Update(float dt)
{
    // m_tries above 0 marks a host that still waits for an answer. A client in the handshake and a
    // host that has proposed both have 0 here, so neither sends requests.
    if (m_state == state_handshake && m_tries > 0) {
        m_retry_timer -= dt;
        if (m_retry_timer < 0.0f)
            Send_Request();
    } else if (m_state == state_countdown) {
        m_countdown -= dt;
        if (m_countdown < 0.0f)
            m_state = state_done;
    }
}

void Network_Synchronizer::Count_Down_To(float moment, float now)
{
    m_state = state_countdown;
    // Both times must be on the host's clock. A moment of 2 seen at 16383 gives 3 s across the
    // wrap; from there the countdown runs on dt alone.
    m_countdown = Network_Clock::Diff(moment, now);
}

void Network_Synchronizer::On_Event(const Synchronizer_Init_Event* payload)
{
    const Synchronizer_Init_Event event = *payload;
    // After kind_reset the state is idle, and nothing from the peer is taken until Suggest runs
    // again.
    if (event.m_sync_id != m_sync_id || m_state == state_idle)
        return;
    switch (event.m_kind) {
    case Synchronizer_Init_Event::kind_request:
        // Only a client that waits for the host answers, and only once; a client whose answer
        // ended it at once answers the host's repeats again (its answer never arrived).
        if (Is_Host() || (m_state != state_waiting_for_host && !(m_state == state_done && m_answered_at_once)))
            return;
        // A NaN or infinite time would end up in m_host_offset and spoil each later Host_Now.
        if (!std::isfinite(event.m_time) || event.m_time < 0.0f || event.m_time >= Network_Clock::Period) {
            JQZ_LOG_WARNING("Network_Synchronizer(%u): request with an impossible time ignored", m_sync_id);
            return;
        }
        if (m_state == state_done) {
            JQZ_LOG_WARNING("Network_Synchronizer(%u): the host asks again; answered again", m_sync_id);
            Post(Synchronizer_Init_Event{m_sync_id, Synchronizer_Init_Event::kind_answer, event.m_time});
            return;
        }
        // The host's clock as it read when it sent, one trip ago (the proposal tells how long a
        // trip takes).
        m_request_seen = Now();
        // Still short by one trip. If the host sends at 100.0 and the request takes 0.1 s to
        // arrive at a client reading 50.0, this gives 50.0, while the clocks are 50.1 apart.
        m_host_offset = Network_Clock::Diff(event.m_time, m_request_seen);
        m_offset_refined = false;
        Post(Synchronizer_Init_Event{m_sync_id, Synchronizer_Init_Event::kind_answer, event.m_time});
        if (m_immediate) {
            m_state = state_done;
            m_countdown = -1.0f;
            // Makes the manager keep this synchronizer after it is done instead of deleting it.
            m_answered_at_once = true;
        } else {
            // Having left state_waiting_for_host, this side drops further repeats of the request,
            // so m_request_seen stays the time of the answer it sent.
            m_state = state_handshake;
            m_tries = 0;
        }
        return;
    case Synchronizer_Init_Event::kind_answer: {
        // Only a host whose requests are out takes an answer.
        if (!Is_Host() || m_state != state_handshake || m_tries == 0)
            return;
        // In immediate mode no moment is agreed: the client finished when it answered, and the
        // host finishes when that answer arrives.
        if (m_immediate) {
            m_state = state_done;
            m_countdown = -1.0f;
            return;
        }
        const float now = Now();
        // The time is this host's own, echoed back, so the difference is the round trip. Doubled,
        // it covers the proposal and its acceptance with one more round trip to spare: a request
        // sent at 10.0 and answered at 10.1 gives a window of 0.2.
        const float window = std::isfinite(event.m_time) ? Network_Clock::Diff(now, event.m_time) * 2.0f : -1.0f;
        // A time that is not finite gives -1 and fails here like one from the future. State and
        // m_tries stay untouched, so the requests go on.
        if (!(window >= 0.0f && window <= Max_Window)) {
            JQZ_LOG_WARNING("Network_Synchronizer(%u): answer with an impossible time ignored", m_sync_id);
            return;
        }
        // With now at 10.1, a window of 0.2 and a default delay of 0.5, the proposed moment is
        // 10.8.
        const Synchronizer_Event proposal = {m_sync_id, Synchronizer_Event::kind_proposal, window,
                                             Network_Clock::Add(now, window + m_default_delay), 1};
        // Stops the repeats and makes a duplicate of the answer fail the check above, so one
        // handshake yields one first proposal. m_proposed then lets the host take an acceptance or
        // a counter-proposal.
        m_tries = 0;
        m_proposed = true;
        Post(proposal);
        return;
    }
    case Synchronizer_Init_Event::kind_reset:
        m_state = state_idle;
        m_tries = 0;
        m_immediate = false;
        return;
    default:
        JQZ_LOG_WARNING("Network_Synchronizer(%u): unknown init kind %u ignored", m_sync_id, event.m_kind);
        return;
    }
}

void Network_Synchronizer::On_Event(const Synchronizer_Event* payload)
{
    // A copy, because the reply is this same message with some fields changed.
    Synchronizer_Event event = *payload;
    if (event.m_sync_id != m_sync_id || m_state == state_idle)
        return;
    if (!Is_Host() && !m_offset_refined && event.m_kind == Synchronizer_Event::kind_proposal &&
        m_state == state_handshake) {
        // The answer went to the host and the proposal came back: half of that is one trip, which
        // the host's clock ran on since its request.
        const float round_trip = Network_Clock::Diff(Now(), m_request_seen);
        // Continuing the example at the request: answered at 50.0, proposal in at 50.2, so 0.1 is
        // added and the offset becomes 50.1. An implausible trip leaves the offset as it was.
        if (round_trip > 0.0f && round_trip <= Max_Window)
            m_host_offset += round_trip * 0.5f;
        // Set even if the trip was rejected: a later proposal's delay since m_request_seen spans
        // more than one round trip and must not shift the offset.
        m_offset_refined = true;
    }
    // Every time here is on the host's clock.
    const float now = Host_Now();
    switch (event.m_kind) {
    case Synchronizer_Event::kind_proposal: {
        // The client takes the host's proposal; after that either side may answer the other's
        // counter-proposal.
        if (m_state != state_handshake || (Is_Host() && !m_proposed))
            return;
        if (!std::isfinite(event.m_window) || !std::isfinite(event.m_moment) || event.m_window < 0.0f ||
            event.m_window > Max_Window || event.m_moment < 0.0f || event.m_moment >= Network_Clock::Period) {
            JQZ_LOG_WARNING("Network_Synchronizer(%u): impossible proposal ignored", m_sync_id);
            return;
        }
        const float ahead = Network_Clock::Diff(event.m_moment, now);
        // The moment must lie at least one window ahead, to leave time for the acceptance to
        // arrive. With a window of 0.2 and a moment of 10.8, a client at 10.2 has 0.6 left and
        // accepts; at 10.7 only 0.1 is left, and it proposes 11.0 instead.
        if (ahead < 0.0f || ahead < event.m_window) {
            // The count travels in the message, so the proposals of both sides add up towards one
            // limit.
            if (event.m_count >= Max_Proposals) {
                JQZ_LOG_ERROR(" Too many suggestions. I've had enough.");
                // The partner fails on it and sends its error to this machine as well.
                event.m_kind = Synchronizer_Event::kind_give_up;
                Post(event);
                return;
            }
            event.m_count += 1;
            event.m_moment = Network_Clock::Add(event.m_moment, event.m_window);
            // This side now has a proposal of its own out, which the acceptance case requires.
            m_proposed = true;
            Post(event);
            return;
        }
        event.m_kind = Synchronizer_Event::kind_accept;
        Post(event);
        // The countdown starts without waiting for the acceptance to arrive; the partner starts
        // its own on receiving it, towards the same moment.
        Count_Down_To(event.m_moment, now);
        return;
    }
    case Synchronizer_Event::kind_accept: {
        if (m_state != state_handshake || !m_proposed)
            return;
        if (!std::isfinite(event.m_moment)) {
            JQZ_LOG_WARNING("Network_Synchronizer(%u): impossible acceptance ignored", m_sync_id);
            return;
        }
        m_proposed = false;
        const float late = Network_Clock::Diff(now, event.m_moment);
        if (late > 0.0f) {
            // The partner took the moment in time, and its word came after it: on a busy machine a
            // frame or two outlasts the margin the handshake leaves. Both go on (this side at
            // once); the lock-step keeps the two games alike whatever the moment, so ending them
            // here would report a failure where there is none.
            JQZ_LOG_WARNING("Network_Synchronizer(%u): the partner's acceptance came %.3f s after the agreed moment; "
                            "going on at once",
                            m_sync_id, static_cast<double>(late));
            m_off_by = late;
            m_state = state_done;
            m_countdown = -1.0f;
            return;
        }
        Count_Down_To(event.m_moment, now);
        return;
    }
    case Synchronizer_Event::kind_out_of_sync:
        JQZ_LOG_ERROR("Synchronizer received out of sync error!");
        // A tolerant synchronizer ends as done in spite of the error. Those the manager creates
        // are not tolerant, so for them this leads to On_Synchronize_Failed.
        m_state = m_tolerant ? state_done : state_out_of_sync;
        return;
    case Synchronizer_Event::kind_give_up:
        JQZ_LOG_ERROR("Synchronizer error!");
        m_state = m_tolerant ? state_done : state_failed;
        return;
    default:
        JQZ_LOG_WARNING("Network_Synchronizer(%u): unknown kind %u ignored", m_sync_id, event.m_kind);
        return;
    }
}

// Manager -------------------------------------------------------------------------------------

Network_Synchronizer_Manager::Network_Synchronizer_Manager(const Synchronizer_Links& links, bool global)
    : m_links(links), m_global(global)
{
    // The context is remembered so that the destructor clears the slot it filled here, even if
    // another context is current by then.
    if (m_global) {
        m_context = &Current_Game_Context();
        m_context->m_synchronizer_manager = this;
    }
}

Network_Synchronizer_Manager::~Network_Synchronizer_Manager()
{
    // Exchanges still running are deleted without a word to their owners.
    for (const Record& record : m_records)
        delete record.m_synchronizer;
    m_records.Clear();
    Forget_Answered();
    // If another manager has taken the slot meanwhile, its entry must stay.
    if (m_context && m_context->m_synchronizer_manager == this)
        m_context->m_synchronizer_manager = nullptr;
}

Network_Synchronizer_Manager* Network_Synchronizer_Manager::Get()
{
    return Current_Game_Context().m_synchronizer_manager;
}

void Network_Synchronizer_Manager::Register(Network_Synchronizer_Owner* owner)
{
    // Sync ids are the id base plus n, so two owners with one base would share ids; the first to
    // register keeps the place.
    for (Network_Synchronizer_Owner* o : m_owners)
        if (o == owner || o->Get_Id_Base() == owner->Get_Id_Base())
            return;
    m_owners.Append(owner);
}

void Network_Synchronizer_Manager::Unregister(Network_Synchronizer_Owner* owner)
{
    for (u32 i = 0; i < m_owners.Size(); ++i)
        if (m_owners[i] == owner) {
            m_owners[i] = m_owners.Back();
            m_owners.Pop_Back();
            break;
        }
    // Drop moves the last record into slot i, so the index advances only when nothing was removed.
    for (u32 i = 0; i < m_records.Size();)
        if (m_records[i].m_owner == owner)
            Drop(i);
        else
            ++i;
}

Network_Synchronizer* Network_Synchronizer_Manager::Find(const Network_Synchronizer_Owner* owner, u32 n) const
{
    for (const Record& record : m_records)
        if (record.m_owner == owner && record.m_n == n)
            return record.m_synchronizer;
    return nullptr;
}

// Deletes the finished client synchronizer that was kept for the host's repeats. Clearing the
// pointer makes a second call harmless.
void Network_Synchronizer_Manager::Forget_Answered()
{
    delete m_answered;
    m_answered = nullptr;
}

void Network_Synchronizer_Manager::Synchronize(Network_Synchronizer_Owner* owner, u32 n, bool immediate, s32 max_tries)
{
    // Must come first: a kept synchronizer with the same id would take the host's new request for
    // a repeat of the old one and answer it as well.
    Forget_Answered();
    if (Network_Synchronizer* running = Find(owner, n)) {
        // A pair already running starts over in place; its try limit and start time remain those
        // of the first call.
        running->Suggest(immediate, -1.0f);
        return;
    }
    if (Events_Of(m_links) == nullptr) {
        JQZ_LOG_ERROR("Network_Synchronizer(%u): no system event manager, synchronization failed",
                      owner->Get_Id_Base() + n);
        owner->On_Synchronize_Failed(n);
        return;
    }
    Record record = {owner, n, new Network_Synchronizer(m_links, owner->Get_Id_Base() + n, max_tries, false),
                     Now_Of(m_links)};
    // From here the manager owns the synchronizer. The list gets a copy of the record, but both
    // copies point to the same object.
    m_records.Append(record);
    record.m_synchronizer->Suggest(immediate, -1.0f);
}

// Fills the gap with the last record, so the order changes and a caller that loops must look at
// the same index again.
void Network_Synchronizer_Manager::Drop(u32 index)
{
    delete m_records[index].m_synchronizer;
    m_records[index] = m_records.Back();
    m_records.Pop_Back();
}

void Network_Synchronizer_Manager::Update(float dt)
{
    for (u32 i = 0; i < m_records.Size();) {
        // A copy, since the record leaves the list before the owner is called, and that callback
        // may add or drop others.
        Record record = m_records[i];
        record.m_synchronizer->Update(dt);
        const u32 state = record.m_synchronizer->Get_State();
        if (state == Network_Synchronizer::state_done) {
            // Seconds since the exchange was first started, set before the callback so that the
            // owner can use it there.
            record.m_owner->m_time = Network_Clock::Diff(Now_Of(m_links), record.m_start_time);
            // Dropped before the owner hears of it: the owner may start the next one at once.
            if (record.m_synchronizer->Was_Answered_At_Once()) {
                Forget_Answered();
                // Taken out by hand, as Drop would delete it. It goes on listening, so that a host
                // whose answer was lost gets another one. Only one is kept, hence the older one is
                // deleted first.
                m_answered = record.m_synchronizer;
                m_records[i] = m_records.Back();
                m_records.Pop_Back();
            } else {
                Drop(i);
            }
            record.m_owner->On_Synchronized(record.m_n);
        } else if (state == Network_Synchronizer::state_failed || state == Network_Synchronizer::state_out_of_sync ||
                   state == Network_Synchronizer::state_too_many_tries) {
            Drop(i);
            record.m_owner->On_Synchronize_Failed(record.m_n);
            // Raised here and on the partner: the two machines can no longer meet, so both games
            // end together, whichever side saw it first.
            const Network_Error_Event error = {state == Network_Synchronizer::state_too_many_tries
                                                   ? u32(Network_Error::timeout)
                                                   : u32(Network_Error::synchronize)};
            if (Event_Manager* events = Events_Of(m_links))
                events->Post(Event_Ids::network_error, &error, sizeof(error), Event_Post_Local | Event_Post_Send);
        } else {
            // Only a record that still runs moves the index on; after a removal, slot i may hold
            // another record that this pass has yet to update.
            ++i;
        }
    }
}

void Create_Network_Synchronizer_Manager(Owner_Ptr<Network_Synchronizer_Manager>& holder)
{
    // The new manager is built before Reset is entered, so if holder still has one, both exist for
    // a moment; the destructor's check of the context slot allows for that.
    holder.Reset(new Network_Synchronizer_Manager);
}
