// Network_Impl: the game's network object over the online layer's peer-to-peer packets.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Network/Network.h"
#include "Network/Network_Error.h"
#include "Online/Online_API.h"
#include "Util/Log_Rate_Limit.h"
#include "Util/Task_Sequence.h"
#include "Util/Watchdog_Clock.h"

class Online_Matching;

/// The network of the game. It talks only to the other member of the matching's lobby: packets
/// from anyone else are dropped, and only that member's session request is accepted.
struct Game_Context;

class Network_Impl : public Network {
public:
    /// Becomes the game's network object (Get_Network). Without a matching given it asks the
    /// game's online matching at each use.
    explicit Network_Impl(Online_Matching* matching = nullptr);
    /// Stops being the game's network object.
    ~Network_Impl() override;

    void Initialize() override;
    void Shutdown() override;
    JQZ_ORVO::u32 Get_State() const override { return m_state; }
    void Add_Serializer(Network_Serializer* serializer) override;
    void Remove_Serializer(Network_Serializer* serializer) override;
    JQZ_ORVO::u32 Add_Listener(Network_Listener* listener) override;
    void Remove_Listener(Network_Listener* listener) override;
    void Update(float dt) override;
    void Notify_Serializers(float dt) override;
    void Update_Serializers(float dt) override;
    bool Send(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size, bool reliable) override;
    float Get_Time() const override;
    float Update_Ping() override;
    void Clear_Error() override { m_error = Network_Error(); }
    Network_Error Get_Error() const override { return m_error; }
    void Record_Error(const Network_Error& error) override;
    bool Is_Active() const override;
    bool Is_Connected() const override;
    JQZ_ORVO::u32 Get_Member_Count() const override;
    bool Is_Host() const override;
    bool Is_Client() const override;
    Network_Error Get_Platform_Error() const override;
    Task_Sequence* Get_Task_Queue() override { return m_task_queue.Get(); }

    /// Asks this matching from now on (null: the game's).
    void Set_Matching(Online_Matching* matching) { m_matching = matching; }
    /// Replaces the clock (tests); null restores the shared wall clock.
    void Set_Clock(float (*clock)()) { m_clock = clock; }
    /// The average round trip of the last measurement (seconds).
    float Get_Average_Ping() const { return m_average_ping; }
    /// Packets refused since construction (short, from a stranger, a bad ping).
    JQZ_ORVO::u32 Get_Dropped_Packet_Count() const { return m_dropped_packets; }
    /// The peer's id (invalid when none is known).
    CSteamID Get_Peer_Id() const { return m_peer; }

private:
    class Queue;
    class Initialize_Task;
    class Close_Task;

    Online_Matching* Matching() const;
    /// The other member of the matching's lobby (invalid when there is none).
    CSteamID Find_Partner() const;
    void On_Session_Request(P2PSessionRequest_t* request);
    void On_Connect_Fail(P2PSessionConnectFail_t*) {}
    void Receive_Packets();
    void On_Ping(const void* data, JQZ_ORVO::u32 size);
    void Drop(const char* why, JQZ_ORVO::u64 from, JQZ_ORVO::u32 size);
    void Close_Session();

    CCallback<Network_Impl, P2PSessionRequest_t> m_session_request;
    CCallback<Network_Impl, P2PSessionConnectFail_t> m_connect_fail;
    JQZ_ORVO::Vector<Network_Serializer*> m_serializers;
    JQZ_ORVO::Vector<Network_Listener*> m_listeners;
    JQZ_ORVO::u32 m_state = state_closed;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_task_queue;
    // The queue's time-outs wait on the partner and the platform: real seconds where frames are paced.
    Watchdog_Clock m_task_watchdog;
    Network_Error m_error;
    float m_ping_sum = 0.0f;
    JQZ_ORVO::u32 m_ping_count = 0;
    float m_average_ping = 0.0f;
    float m_next_ping = 1.0f; // -1 while an exchange is in flight
    bool m_ping_due = true;   // the first measurement starts at once
    CSteamID m_peer;
    Online_Matching* m_matching;
    Game_Context* m_context; // where this network registered at construction
    float (*m_clock)() = nullptr;
    JQZ_ORVO::Vector<JQZ_ORVO::u8> m_send_buffer;
    JQZ_ORVO::Vector<JQZ_ORVO::u8> m_receive_buffer;
    JQZ_ORVO::u32 m_dropped_packets = 0;
    Log_Rate_Limit m_drop_lines;
};

/// Creates the game's network object into holder.
void Create_Network(JQZ_ORVO::Owner_Ptr<Network>& holder);
