// Network_Impl: packets, the listener dispatch, the task queue, ping and the session error.
// Every packet names its sender: only the lobby partner's packets reach the listeners.
#include "Network/Network_Impl.h"

#include "Core/Log.h"
#include "Network/Lockstep/Network_Clock.h"
#include "Network/Network_Listener.h"
#include "Network/Lockstep/Network_Wire.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Online_Platform.h"
#include "Online/Online_Context.h"
#include "System/Command_Line_Options.h"
#include "System/Game_Context.h"

using namespace JQZ_ORVO;

namespace {

// Buffers grow in 16-byte steps to the largest message seen and are reused.
void Grow(Vector<u8>& buffer, u32 size)
{
    // Sizes are rounded up to a multiple of 16: 17 bytes give 32, 16 stay 16. The buffer never
    // shrinks, and a resize can move it, so take Begin() only after this call.
    if (buffer.Size() < size)
        buffer.Resize((size + 15u) & ~15u);
}
} // namespace

Network* Get_Network() { return Current_Game_Context().m_network; }

bool Is_Network_Host()
{
    const Network* network = Get_Network();
    return network == nullptr || network->Is_Host();
}

// The serial queue: never times out.
class Network_Impl::Queue : public Task_Sequence {
public:
    float Get_Timeout() const override { return -1.0f; }
};

// Works in two steps: Start moves to state_initializing and forgets the old peer, and the
// following Update moves to state_ready. Until then Is_Active is false and Send refuses messages.
class Network_Impl::Initialize_Task : public Basic_Task {
public:
    explicit Initialize_Task(Network_Impl& network) : m_network(network) {}
    void Start() override
    {
        Basic_Task::Start();
        m_network.Record_Error(Network_Error());
        // A network that is already ready keeps its state and its peer, so a second Initialize
        // does not disturb a running session.
        if (m_network.m_state == state_ready) {
            JQZ_LOG("Network: Already initialized.");
            Set_State(state_succeeded);
            return;
        }
        JQZ_LOG("Network: Initializing...");
        m_network.m_state = state_initializing;
        m_network.m_peer = CSteamID();
        Set_State(state_running);
    }
    void Update(float) override
    {
        m_network.m_state = state_ready;
        Set_State(state_succeeded);
    }

private:
    Network_Impl& m_network;
};

// Start tells the serializers and closes the peer session; the move to state_closed waits for
// On_End, so it happens after a time-out as well as after success.
class Network_Impl::Close_Task : public Basic_Task {
public:
    explicit Close_Task(Network_Impl& network) : m_network(network) {}
    float Get_Timeout() const override { return 0.0f; }
    void Start() override
    {
        Basic_Task::Start();
        if (m_network.m_state == state_closed) {
            JQZ_LOG("Network: Already closed.");
            Set_State(state_succeeded);
            return;
        }
        JQZ_LOG("Network: Started closing...");
        m_network.m_state = state_closing;
        // The state is already state_closing, so Is_Active is false and a serializer can no longer
        // send anything from On_Close.
        for (Network_Serializer* serializer : m_network.m_serializers)
            serializer->On_Close();
        m_network.Close_Session();
        m_closing = true;
        Set_State(state_running);
    }
    void Update(float) override { Set_State(state_succeeded); }
    void On_End() override
    {
        // A task that found the network already closed also ends here; m_closing keeps it from
        // clearing the error and logging a second close.
        if (!m_closing)
            return;
        if (Get_State() == state_timed_out)
            for (int i = 0; i < 3; ++i)
                JQZ_LOG_ERROR("----- Network close time out -----");
        m_network.m_state = state_closed;
        m_network.Clear_Error();
        JQZ_LOG("Network: Closed.");
    }

private:
    Network_Impl& m_network;
    bool m_closing = false;
};

Network_Impl::Network_Impl(Online_Matching* matching)
    : m_task_queue(new Queue), m_matching(matching), m_context(&Current_Game_Context())
{
    m_context->m_network = this;
    m_task_watchdog.Restart(Get_Paced_Frames_Option());
}

Network_Impl::~Network_Impl()
{
    // The queue will not be ticked again, so the session is closed directly instead of through a
    // Close_Task; the serializers get no On_Close on this path.
    if (m_state != state_closed) {
        JQZ_LOG_WARNING("Network still active in destructor...");
        Close_Session();
    }
    m_session_request.Unregister();
    m_connect_fail.Unregister();
    // Create_Network constructs the new network before the holder lets go of an old one, so the
    // context may already point to the successor. Clearing it without this check would leave the
    // game without a network.
    if (m_context->m_network == this)
        m_context->m_network = nullptr;
}

Online_Matching* Network_Impl::Matching() const
{
    return m_matching ? m_matching : m_context->m_online_matching;
}

void Network_Impl::Initialize()
{
    JQZ_LOG("Network::Initialize");
    Ref_Ptr<Task_Sequence> sequence(new Task_Sequence);
    JQZ_LOG("Network_Task = %p", static_cast<void*>(sequence.Get()));
    sequence->Add_Task(new Initialize_Task(*this));
    // The matching gets the sequence when Initialize_Task is already in it, so anything it appends
    // runs after the network has become ready.
    if (Online_Matching* matching = Matching())
        matching->On_Network_Initialize(sequence.Get());
    m_task_queue->Add_Task(sequence.Get());
    m_task_queue->Start();
}

void Network_Impl::Shutdown()
{
    JQZ_LOG("Network::Shutdown");
    // The order is reversed from Initialize: what the matching puts in the queue comes ahead of
    // Close_Task and so runs while the peer session is still open.
    if (Online_Matching* matching = Matching())
        matching->On_Network_Shutdown(m_task_queue.Get());
    m_task_queue->Add_Task(new Close_Task(*this));
    m_task_queue->Start();
}

// Keeps the bare pointer and does not look for duplicates: a serializer must be removed before it
// is destroyed, once for each time it was added.
void Network_Impl::Add_Serializer(Network_Serializer* serializer)
{
    m_serializers.Append(serializer);
}

void Network_Impl::Remove_Serializer(Network_Serializer* serializer)
{
    for (u32 i = 0; i < m_serializers.Size(); ++i)
        if (m_serializers[i] == serializer) {
            // The last entry fills the gap, so removal does not keep the order: taking A out of A,
            // B, C leaves C, B.
            m_serializers[i] = m_serializers.Back();
            m_serializers.Pop_Back();
            return;
        }
}

u32 Network_Impl::Add_Listener(Network_Listener* listener)
{
    m_listeners.Append(listener);
    return m_listeners.Size();
}

void Network_Impl::Remove_Listener(Network_Listener* listener)
{
    for (u32 i = 0; i < m_listeners.Size(); ++i) {
        if (m_listeners[i] == listener) {
            m_listeners[i] = m_listeners.Back();
            m_listeners.Pop_Back();
            return;
        }
    }
}

// Returns the first lobby member that is not this user, or an invalid id when the matching, Steam,
// the lobby or a second member is missing. Callers test IsValid() and may simply ask again later.
CSteamID Network_Impl::Find_Partner() const
{
    const Online_Matching* matching = Matching();
    ISteamMatchmaking* lobbies = SteamMatchmaking();
    ISteamUser* user = SteamUser();
    if (matching == nullptr || lobbies == nullptr || user == nullptr)
        return CSteamID();
    const CSteamID lobby = matching->Get_Lobby_Id();
    if (!lobby.IsValid())
        return CSteamID();
    const CSteamID self = user->GetSteamID();
    const int members = lobbies->GetNumLobbyMembers(lobby);
    for (int i = 0; i < members; ++i) {
        const CSteamID member = lobbies->GetLobbyMemberByIndex(lobby, i);
        if (member.IsValid() && member != self)
            return member;
    }
    return CSteamID();
}

void Network_Impl::On_Session_Request(P2PSessionRequest_t* request)
{
    // Only the other member of our lobby may open a session.
    const CSteamID partner = Find_Partner();
    // Asks the lobby afresh rather than using m_peer, which may not be set yet. Refusing consists
    // of not accepting: nothing is sent back to the requester.
    if (!partner.IsValid() || request->m_remote != partner) {
        JQZ_LOG_WARNING("Network: Refused a session request from %llu: not the lobby partner.",
                        static_cast<unsigned long long>(request->m_remote.ConvertToUint64()));
        return;
    }
    if (ISteamNetworking* networking = SteamNetworking())
        networking->AcceptP2PSessionWithUser(request->m_remote);
}

void Network_Impl::Drop(const char* why, u64 from, u32 size)
{
    // Counted ahead of the rate limit, so the total also includes packets that get no log line.
    ++m_dropped_packets;
    // One line a second for each reason, with how many more were dropped in between.
    u32 held = 0;
    if (!m_drop_lines.Allow(why, held))
        return;
    if (held > 0)
        JQZ_LOG_ERROR("Network: Dropped a packet of %u bytes from %llu: %s (and %u more since the last such line).", size,
                      static_cast<unsigned long long>(from), why, held);
    else
        JQZ_LOG_ERROR("Network: Dropped a packet of %u bytes from %llu: %s.", size, static_cast<unsigned long long>(from),
                      why);
}

void Network_Impl::Update(float dt)
{
    // The callbacks bind to the online layer once it exists (it is made after the network).
    if (!m_session_request.IsRegistered() && Online_Context::Get_Current() != nullptr) {
        m_session_request.Register(this, &Network_Impl::On_Session_Request);
        m_connect_fail.Register(this, &Network_Impl::On_Connect_Fail);
    }
    // Callbacks run first, so a session request is answered before packets are read. Messages
    // reach the listeners before the task queue ticks, so tasks see their effects in the same
    // update.
    SteamAPI_RunCallbacks();
    Receive_Packets();
    m_task_queue->Tick(dt, m_task_watchdog.Count(dt));
}

void Network_Impl::Receive_Packets()
{
    ISteamNetworking* networking = SteamNetworking();
    if (networking == nullptr)
        return;
    u32 size = 0;
    while (networking->IsP2PPacketAvailable(&size, 0)) {
        // An empty packet still asks for 1 byte, which Grow rounds to 16, so ReadP2PPacket gets a
        // real buffer.
        Grow(m_receive_buffer, size > 0 ? size : 1);
        CSteamID from;
        u32 read = 0;
        if (!networking->ReadP2PPacket(m_receive_buffer.Begin(), m_receive_buffer.Size(), &read, &from, 0))
            break;
        // The partner may write before this side has sent anything, so the peer is looked up here
        // too. Once found it is kept until the session closes or the network initializes again.
        if (!m_peer.IsValid())
            m_peer = Find_Partner();
        if (!m_peer.IsValid() || from != m_peer) {
            Drop("not the lobby partner", from.ConvertToUint64(), read);
            continue;
        }
        // Must come before the subtraction below: sizes are unsigned, so a packet one byte short
        // of the header would give a payload of 0xFFFFFFFF bytes.
        if (read < Network_Wire::Header_Size) {
            Drop("too short for a message type", from.ConvertToUint64(), read);
            continue;
        }
        const u32 type = Network_Wire::Get_U32(m_receive_buffer.Begin());
        const u8* payload = m_receive_buffer.Begin() + Network_Wire::Header_Size;
        const u32 payload_size = read - Network_Wire::Header_Size;
        // Pings are used up here and never reach the listeners.
        if (type == Network_Wire::type_ping) {
            On_Ping(payload, payload_size);
            continue;
        }
        // A listener may unregister while the message is handed round: walk a copy.
        const Vector<Network_Listener*> listeners = m_listeners;
        // If A's Receive unregisters B, the copy still holds B but m_listeners does not, so B is
        // skipped. A listener added meanwhile gets its first message with the next packet. The
        // payload points into m_receive_buffer, which later packets overwrite, so a listener must
        // copy what it keeps; sending from Receive is fine, as Send has its own buffer.
        for (Network_Listener* listener : listeners) {
            bool still_there = false;
            for (Network_Listener* l : m_listeners)
                still_there = still_there || l == listener;
            if (still_there)
                listener->Receive(type, payload, payload_size);
        }
    }
}

void Network_Impl::On_Ping(const void* data, u32 size)
{
    Network_Wire::Ping_Message ping;
    if (!ping.Decode(data, size)) {
        Drop("a malformed ping", m_peer.ConvertToUint64(), size);
        return;
    }
    u8 bytes[Network_Wire::Ping_Size];
    // A request goes back with its time untouched, so the asking side measures the round trip from
    // its own two readings: sent at 10.00 and answered at 10.08 gives 0.08 seconds.
    if (ping.m_request) {
        ping.m_request = false;
        ping.Encode(bytes);
        Send(Network_Wire::type_ping, bytes, sizeof bytes, true);
        return;
    }
    // m_next_ping is negative only while an exchange started by Update_Ping is open; otherwise it
    // holds the time the next one is due.
    if (m_next_ping >= 0.0f) {
        // Not our exchange: an echo we never asked for.
        Drop("an unasked ping answer", m_peer.ConvertToUint64(), size);
        return;
    }
    const float now = Get_Time();
    const float round_trip = Network_Clock::Diff(now, ping.m_time);
    if (round_trip < 0.0f || round_trip > 60.0f) {
        Drop("a ping answer out of time", m_peer.ConvertToUint64(), size);
        return;
    }
    ++m_ping_count;
    m_ping_sum += round_trip;
    // The average is replaced only after eight answers: a sum of 0.64 gives 0.08. Setting
    // m_next_ping to 3 seconds from now also closes the exchange.
    if (m_ping_count >= 8) {
        m_average_ping = m_ping_sum / float(m_ping_count);
        m_ping_sum = 0.0f;
        m_ping_count = 0;
        m_next_ping = Network_Clock::Add(now, 3.0f);
        m_ping_due = false;
        return;
    }
    // Each answer short of the eighth triggers the next request, so the exchange has one request
    // under way at a time.
    ping = {true, now};
    ping.Encode(bytes);
    Send(Network_Wire::type_ping, bytes, sizeof bytes, true);
}

// Sends only the first request of an exchange; On_Ping carries on from there. Meanwhile the
// average of the last finished exchange is returned. A set m_ping_due starts one without waiting
// for the clock.
float Network_Impl::Update_Ping()
{
    const float now = Get_Time();
    if (m_next_ping >= 0.0f && (m_ping_due || Network_Clock::Diff(now, m_next_ping) >= 0.0f)) {
        m_next_ping = -1.0f;
        const Network_Wire::Ping_Message ping = {true, now};
        u8 bytes[Network_Wire::Ping_Size];
        ping.Encode(bytes);
        Send(Network_Wire::type_ping, bytes, sizeof bytes, true);
    }
    return m_average_ping;
}

void Network_Impl::Notify_Serializers(float dt)
{
    const Online_Matching* matching = Matching();
    if (matching == nullptr || !matching->Is_In_Session())
        return;
    // The list itself is walked, not a copy as for listeners, so a serializer must not add or
    // remove one from within its pass.
    for (Network_Serializer* serializer : m_serializers)
        serializer->On_Game_Step(dt);
}

void Network_Impl::Update_Serializers(float dt)
{
    if (m_state != state_ready)
        return;
    const Network_Error platform = Get_Platform_Error();
    // Recorded again on each pass while signed out, which is harmless: connection_lost (40)
    // replaces a milder code such as disconnected (35) once, and merging it again changes nothing.
    if (platform.Is_Error())
        Record_Error(platform);
    if (Is_Active())
        for (Network_Serializer* serializer : m_serializers)
            serializer->On_Frame(dt);
}

bool Network_Impl::Send(u32 type, const void* data, u32 size, bool reliable)
{
    // Being inactive is not a session error: the message is refused with a warning only, while a
    // failure further down records disconnected.
    if (!Is_Active()) {
        JQZ_LOG_WARNING("Network: Ignored message(%X, %u) as we're not active.", type, size);
        return false;
    }
    if (!m_peer.IsValid())
        m_peer = Find_Partner();
    ISteamNetworking* networking = SteamNetworking();
    bool sent = false;
    // Null data is accepted only for an empty message, and the size limit keeps size plus header
    // from wrapping around 32 bits.
    if (m_peer.IsValid() && networking != nullptr && (data != nullptr || size == 0) &&
        size <= 0xFFFFFFFFu - Network_Wire::Header_Size) {
        Grow(m_send_buffer, size + Network_Wire::Header_Size);
        Network_Wire::Put_U32(m_send_buffer.Begin(), type);
        if (size)
            std::memcpy(m_send_buffer.Begin() + Network_Wire::Header_Size, data, size);
        // True means that Steam took the packet, not that the peer received it. An unreliable
        // packet is discarded rather than queued when it cannot go out at once.
        sent = networking->SendP2PPacket(m_peer, m_send_buffer.Begin(), size + Network_Wire::Header_Size,
                                         reliable ? P2P_Send_Reliable : P2P_Send_Unreliable_No_Delay, 0);
    }
    if (!sent) {
        JQZ_LOG_ERROR("Network: Failed to send a message with type %X.", type);
        Record_Error(Network_Error(Network_Error::disconnected));
    }
    return sent;
}

float Network_Impl::Get_Time() const
{
    return m_clock ? m_clock() : Network_Clock::Now();
}

void Network_Impl::Record_Error(const Network_Error& error)
{
    // Logs only when exactly one of the stored and the new error is none, so further failures on
    // top of a standing error add no lines.
    if (m_error.Is_None() != error.Is_None() && JQZ_Core_Dec_2005::g_log_error_enabled)
        JQZ_LOG_ERROR("Network: ERROR [%s]", error.Get_Text().C_Str());
    m_error.Merge(error);
}

bool Network_Impl::Is_Active() const
{
    ISteamUser* user = SteamUser();
    return m_state == state_ready && user != nullptr && user->BLoggedOn();
}

bool Network_Impl::Is_Connected() const
{
    const Online_Matching* matching = Matching();
    ISteamNetworking* networking = SteamNetworking();
    // The peer is not looked up here, so this stays false until a Send or an incoming packet has
    // found the partner.
    if (matching == nullptr || !matching->Is_In_Session() || !m_peer.IsValid() || networking == nullptr)
        return false;
    P2PSessionState_t state = {};
    return networking->GetP2PSessionState(m_peer, &state) && state.m_connection_active != 0;
}

u32 Network_Impl::Get_Member_Count() const
{
    const Online_Matching* matching = Matching();
    ISteamMatchmaking* lobbies = SteamMatchmaking();
    if (matching == nullptr || lobbies == nullptr || !matching->Get_Lobby_Id().IsValid())
        return 1;
    const int members = lobbies->GetNumLobbyMembers(matching->Get_Lobby_Id());
    // A count of zero or less is reported as 1, so this machine is always included.
    return members > 0 ? u32(members) : 1;
}

bool Network_Impl::Is_Host() const
{
    // Defined as the opposite of Is_Client, so exactly one of the two holds; outside a session, or
    // without a matching, this machine is the host.
    return !Is_Client();
}

bool Network_Impl::Is_Client() const
{
    const Online_Matching* matching = Matching();
    return matching != nullptr && matching->Is_In_Session() && !matching->Is_Session_Host();
}

Network_Error Network_Impl::Get_Platform_Error() const
{
    Online_Platform* platform = Online_Platform::Instance();
    // The platform object decides when there is one; otherwise Steam's own logon state does, and a
    // missing Steam user counts as connection_lost.
    if (platform != nullptr)
        return Network_Error(platform->Is_Signed_In() ? Network_Error::ok : Network_Error::connection_lost);
    ISteamUser* user = SteamUser();
    return Network_Error(user != nullptr && user->BLoggedOn() ? Network_Error::ok : Network_Error::connection_lost);
}

void Network_Impl::Close_Session()
{
    if (m_peer.IsValid())
        if (ISteamNetworking* networking = SteamNetworking())
            networking->CloseP2PSessionWithUser(m_peer);
    // Forgotten even when Steam is gone, so the next Send or packet looks the partner up again
    // instead of using one from an earlier session.
    m_peer = CSteamID();
}

void Create_Network(Owner_Ptr<Network>& holder)
{
    holder.Reset(new Network_Impl);
}
