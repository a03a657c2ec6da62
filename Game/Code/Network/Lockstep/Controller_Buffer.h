// Controller_Buffer: the per-level lock-step buffer of both players' input frames.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"
#include "Network/Network_Listener.h"
#include "System/Input/Controller.h"
#include "Util/Log_Rate_Limit.h"

#include <deque>

/// One player's input of one step in game actions (36 bytes): actions held, actions pressed in
/// this step, and the values of the axis actions.
struct Input_Frame_State {
    JQZ_ORVO::u32 m_down;
    JQZ_ORVO::u32 m_pressed; ///< bit n: action n was pressed in this step
    float m_axes[7];
};
static_assert(sizeof(Input_Frame_State) == 36, "an input state is 36 bytes");

/// Actions 0 to 14 are a player's own; four of them are axes.
constexpr JQZ_ORVO::u32 Input_Frame_Action_Count = 15;
/// The axis slot of an action (13 horizontal, 14 vertical, 3 revive trigger, 7 charge trigger), or -1.
inline JQZ_ORVO::s32 Input_Frame_Axis(JQZ_ORVO::u32 action)
{
    switch (action) {
    case 13: return 0;
    case 14: return 1;
    case 3: return 2;
    case 7: return 3;
    default: return -1;
    }
}
/// value clamped to [-1, 1] and rounded to a whole number of 127ths.
float Quantise_Axis(float value);
/// The frame of a controller (in game actions; null gives an empty frame).
Input_Frame_State Read_Input_Frame(Game_Controller* controller);

/// A player's frame of one step: the input, the request that the player's machine attached, and
/// (when the frame came out of the buffer) the player's controller as the step reads it.
struct Player_Input_Frame {
    Input_Frame_State m_state;
    JQZ_ORVO::u32 m_request;
    /// Every game action of the step (held by the buffer until its next step); null: m_state only.
    Game_Controller* m_controller = nullptr;

    bool Is_Pressed(JQZ_ORVO::u32 action) const
    {
        if (m_controller != nullptr)
            return m_controller->Was_Pressed(action);
        return action < 32 && (m_state.m_pressed >> action) & 1u;
    }
};

/// The frame requests a machine attaches to its frames; every other value is refused by the
/// partner. 0 asks for nothing.
constexpr JQZ_ORVO::u32 Frame_Request_None = 0;
/// Opens the pause menu on both machines (the pad stopped answering, or the system UI has the user).
constexpr JQZ_ORVO::u32 Frame_Request_Pause = 1;
/// Opens the pause menu on both machines after a failed save.
constexpr JQZ_ORVO::u32 Frame_Request_Save_Failed = 2;
/// The frame request that ends the level after its step: both machines leave after the same step.
constexpr JQZ_ORVO::u32 Frame_Request_Level_End = 63;
/// The frame request that starts a forced transition in its step: both machines begin the fade in
/// the same step, whenever each took the transition's event.
constexpr JQZ_ORVO::u32 Frame_Request_Transition_Start = 62;
/// The name of a frame request for the log ("unknown" for a value no machine sends).
const char* Frame_Request_Name(JQZ_ORVO::u32 request);

/// One sample of a controller packed into 10 bytes: 14 button bits, six axes in 127ths, the
/// control mapping (bits 0-1) and the frame request (bits 2-7).
struct Packed_Frame {
    JQZ_ORVO::u8 m_bytes[10];

    JQZ_ORVO::u16 Get_Buttons() const { return JQZ_ORVO::u16(m_bytes[0] | (m_bytes[1] << 8)); }
    JQZ_ORVO::u32 Get_Mapping() const { return m_bytes[8] & 3u; }
    JQZ_ORVO::u32 Get_Request() const { return m_bytes[8] >> 2; }
    bool Same_Buttons_And_Bits(const Packed_Frame& other) const
    {
        return m_bytes[0] == other.m_bytes[0] && m_bytes[1] == other.m_bytes[1] && m_bytes[8] == other.m_bytes[8];
    }
};
static_assert(sizeof(Packed_Frame) == 10, "a packed frame is 10 bytes");

/// Packs the controller's 20 values (buttons set above 0.5; axes times 127, cut toward zero).
/// A mapping above 1 is stored as 0 and a request above 63 as 0.
Packed_Frame Pack_Frame(const Controller_State& sample, JQZ_ORVO::u32 mapping, JQZ_ORVO::u32 request);
/// The 20 values back (buttons 0 or 1, axes in 127ths).
Controller_State Unpack_Frame(const Packed_Frame& frame);

/// The input packet (80 bytes): up to six packed samples, each covering two frames from the
/// first frame on, the sender's enabled flag, the level marker, the acknowledged, consumed and
/// newest frames.
struct Player_Input_Packet {
    static constexpr JQZ_ORVO::u32 Size = 80;
    static constexpr JQZ_ORVO::u32 max_packet_count = 6;

    Packed_Frame m_frames[max_packet_count] = {};
    JQZ_ORVO::u8 m_controller_data_count = 0;
    JQZ_ORVO::u8 m_enabled = 0;
    /// Which of the session's levels the frames belong to (a late packet of the last level carries
    /// another marker).
    JQZ_ORVO::u8 m_level = 0;
    JQZ_ORVO::u32 m_controller_data_frame_start = 0;
    JQZ_ORVO::u32 m_ack = 0;
    JQZ_ORVO::u32 m_consumed = 0;
    JQZ_ORVO::u32 m_frame_n = 0;

    void Encode(JQZ_ORVO::u8 (&out)[Size]) const;
    /// False for a wrong size, a count above six, an enabled flag other than 0 or 1, or non-zero
    /// padding.
    bool Decode(const void* data, JQZ_ORVO::u32 size);
};

/// Payload of player_input_data: an encoded Player_Input_Packet.
struct Event_Player_Input_Data {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_input_data;
    JQZ_ORVO::u8 m_bytes[Player_Input_Packet::Size];
};
static_assert(sizeof(Event_Player_Input_Data) == 80, "the input packet is 80 bytes");

/// Gives this machine's input in place of its pad (a run driven by input-frame files). Asked by
/// frame number, not by call: online a frame is taken ahead of its step, by as many steps as the
/// link makes the buffer run ahead, and the frame number is what fixes the step that applies it.
class Local_Sample_Source {
public:
    virtual ~Local_Sample_Source() = default;
    /// The sample of this machine's frame number frame (1: the first since the buffer began or was
    /// reset; it is applied by the buffer's step frame - 1), which stands for count frames (online
    /// one sample covers two), read through the control preset mapping (0 or 1). False: the pad's.
    virtual bool Frame_Sample(JQZ_ORVO::u32 frame, JQZ_ORVO::u32 count, JQZ_ORVO::u32 mapping,
                              Controller_State& out) = 0;
    /// A step takes these frames (players: 1 or 2), before it runs.
    virtual void On_Step(const Player_Input_Frame* frames, JQZ_ORVO::u32 players)
    {
        (void)frames;
        (void)players;
    }
};
/// Every buffer of the current game context takes its local samples from source from now on
/// (null: from the pads again).
void Set_Local_Sample_Source(Local_Sample_Source* source);

/// Hears of the frames that each step of every buffer hands to the players (a recorder).
class Step_Frame_Listener {
public:
    virtual ~Step_Frame_Listener() = default;
    /// A step takes these frames (players: 1 or 2), before it runs.
    virtual void On_Step_Frames(const Player_Input_Frame* frames, JQZ_ORVO::u32 players) = 0;
};
/// listener hears of every step of the current game context from now on (null: nobody).
void Set_Step_Frame_Listener(Step_Frame_Listener* listener);

/// Hands each step the input frames of both players. Online, a step runs only when both players'
/// frames for it are present, and every step sends this machine's unacknowledged samples to the
/// peer (unreliably; each packet repeats what was not acknowledged). Offline the local input is
/// handed back one step later.
class Controller_Buffer : private System_Event_Handler<Event_Player_Input_Data>, private Network_Listener {
public:
    /// Frames kept per player.
    static constexpr JQZ_ORVO::u32 ring_size = 36;
    /// Frames this side may run ahead of its last step on a short link; on a longer one the lead
    /// grows with the measured round trip up to half the ring (the partner's ring holds both
    /// sides' leads).
    static constexpr JQZ_ORVO::u32 min_lead = 12;
    static constexpr JQZ_ORVO::u32 max_lead = ring_size / 2;
    /// Listener id of the input message.
    static constexpr JQZ_ORVO::u32 nlid = 3;

    /// players: 1 or 2; this_player: 0 on the host, 1 on the client. Talks through the given
    /// system event manager and network (the game's by default).
    Controller_Buffer(JQZ_ORVO::u32 players, JQZ_ORVO::u32 this_player, Event_Manager* system_events = nullptr,
                      Network* network = nullptr);
    ~Controller_Buffer() override;

    /// Samples the pad (its raw values; null: nothing pressed), attaches mapping (0 or 1) and
    /// request (0-63), advances the buffer one step and sends the packet. 1 when the step may run
    /// (both players' frames were taken off the rings), else 0.
    virtual JQZ_ORVO::u32 Push_Local_Frame(Game_Controller* pad, JQZ_ORVO::s32 mapping, JQZ_ORVO::u32 request,
                                           float dt);
    /// Player 0's or 1's frame of the step released last (empty for a player not in the game).
    virtual const Player_Input_Frame& Get_Player_Frame(JQZ_ORVO::u32 player) const;
    /// Sends the packet again (keeps the peer acknowledged on steps that do not advance).
    virtual void Send_Input_Packet();
    /// The level marker of this buffer's packets (both machines count their levels alike); a
    /// packet with another marker is left unused, as a late one of another level.
    void Set_Level_Marker(JQZ_ORVO::u8 marker)
    {
        m_level = marker;
        m_packet.m_level = marker;
    }
    /// Packets of another level left unused since construction.
    JQZ_ORVO::u32 Get_Other_Level_Packet_Count() const { return m_other_level_packets; }
    /// Takes part again; the peer hears of it at once.
    virtual void Enable();
    /// Stops taking part. The frames are kept until the peer has disabled too (its packet says
    /// so); nothing waits here.
    virtual void Disable();

    /// A packet from the peer (event 5 or message type 3). A packet that cannot be true is
    /// refused and recorded as a network error.
    void Receive_Packet(const void* data, JQZ_ORVO::u32 size);

    /// Seconds of dt this machine has asked for a step online without getting one, because the
    /// partner's input has not come (0 again once a step runs; always 0 offline).
    float Get_Stalled_Seconds() const { return m_stalled_seconds; }
    /// The partner's input for the next step has come (its frames wait in the buffer).
    bool Has_Partner_Frames() const { return m_active_player_cnt == 2 && m_rings[m_other_player_id].m_count > 0; }

    bool Is_Enabled() const { return m_enabled; }
    bool Is_Peer_Enabled() const { return m_peer_enabled; }
    bool Is_Waiting() const { return m_waiting; }
    JQZ_ORVO::u32 Get_Local_Consumed_Frame() const { return m_local_consumed; }
    JQZ_ORVO::u32 Get_Ring_Count(JQZ_ORVO::u32 player) const { return player < 2 ? m_rings[player].m_count : 0; }
    /// The frames this side may run ahead now (min_lead to max_lead).
    JQZ_ORVO::u32 Get_Lead_Limit() const;
    /// The last measured round trip in steps asked of this buffer (0: not yet measured).
    JQZ_ORVO::u32 Get_Round_Trip_Steps() const { return m_round_trip_steps; }
    /// The packet as it would be sent now.
    const Player_Input_Packet& Get_Current_Packet() const { return m_packet; }
    /// Packets refused since construction.
    JQZ_ORVO::u32 Get_Refused_Packet_Count() const { return m_refused; }
    /// Well-formed packets from the peer since construction, of any level (a sign of life).
    JQZ_ORVO::u32 Get_Received_Packet_Count() const { return m_received; }

protected:
    /// The pad's 20 values (all 0 without a pad).
    virtual Controller_State Read_Pad(Game_Controller* pad);
    /// Sends the encoded packet to the peer (event 5, unreliable).
    virtual void Post_Packet(const JQZ_ORVO::u8 (&bytes)[Player_Input_Packet::Size]);
    /// Where local samples come from instead of the pad (Set_Local_Sample_Source's; null: the pad).
    virtual Local_Sample_Source* Get_Sample_Source() const;

private:
    struct Entry {
        JQZ_ORVO::u32 m_frame;
        Packed_Frame m_packed;
    };
    struct Ring {
        Entry m_entries[ring_size];
        JQZ_ORVO::u32 m_head = 0;
        JQZ_ORVO::u32 m_count = 0;

        void Push(JQZ_ORVO::u32 frame, const Packed_Frame& packed);
        const Entry& Front() const { return m_entries[m_head]; }
        const Entry& Back() const { return m_entries[(m_head + m_count - 1) % ring_size]; }
        void Pop();
        void Clear() { m_head = m_count = 0; }
    };
    struct Player {
        JQZ_ORVO::Ref_Ptr<Game_Controller> m_buffered;
        JQZ_ORVO::Ref_Ptr<Game_Controller> m_mapped[2];
        JQZ_ORVO::u32 m_mapping = 2;
        JQZ_ORVO::u32 m_request = 0;
        Player_Input_Frame m_frame = {};
    };

    void On_Event(const Event_Player_Input_Data* payload) override;
    void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size) override;
    void Reset();
    void Queue_Change(const Packed_Frame& packed);
    void Add_Local_Frame(const Packed_Frame& packed);
    void Append_To_Cache();
    void Rebuild_Packet();
    bool Pop_Frames();
    void Post_Current();
    void Refuse(const char* why);
    JQZ_ORVO::u32 Newest_Own_Frame() const;

    JQZ_ORVO::u32 m_active_player_cnt;
    JQZ_ORVO::u32 m_this_player_id;
    JQZ_ORVO::u32 m_other_player_id;
    Event_Manager* m_events;
    Ring m_rings[2];
    Player m_players[2];
    Player_Input_Frame m_empty_frame = {};
    // Statistics.
    JQZ_ORVO::s32 m_frame_difference = 0;
    JQZ_ORVO::u32 m_own_ring_count = 0;
    JQZ_ORVO::u32 m_other_ring_count = 0;
    JQZ_ORVO::u32 m_probe_frame = 0;
    JQZ_ORVO::u64 m_probe_start_ms = 0;
    JQZ_ORVO::u32 m_round_trip_ms = 0;
    // The same trip counted in calls of Push_Local_Frame (steps asked), what the lead is sized by:
    // it does not depend on how long a frame takes.
    JQZ_ORVO::u32 m_steps_asked = 0;
    JQZ_ORVO::u32 m_probe_start_step = 0;
    JQZ_ORVO::u32 m_round_trip_steps = 0;
    bool m_packet_received = false;
    JQZ_ORVO::u32 m_consecutive_packets = 0;
    // Frames.
    JQZ_ORVO::u32 m_remote_consumed = 0;
    JQZ_ORVO::u32 m_local_consumed = 0;
    JQZ_ORVO::u32 m_local_counter = 0;
    JQZ_ORVO::u32 m_newest_own = 0;
    bool m_waiting = false;
    bool m_skip = false;
    bool m_lag = false;
    bool m_enabled = true;
    bool m_peer_enabled = true;
    std::deque<Packed_Frame> m_change_queue;
    Player_Input_Packet m_packet;
    Packed_Frame m_cache[ring_size] = {};
    JQZ_ORVO::u32 m_controller_data_cache_count = 0;
    JQZ_ORVO::u32 m_cache_base = 0;
    JQZ_ORVO::u32 m_refused = 0;
    JQZ_ORVO::u32 m_received = 0;
    Log_Rate_Limit m_refusal_lines;
    JQZ_ORVO::u8 m_level = 0;
    JQZ_ORVO::u32 m_other_level_packets = 0;
    float m_stalled_seconds = 0.0f;
};
