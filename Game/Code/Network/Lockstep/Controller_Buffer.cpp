// Controller_Buffer: packed frames, the two rings, the send cache and the lock-step. The peer's
// packet is checked whole before anything in it is used: a count, start, acknowledgement or
// newest frame that no honest peer could send refuses the packet and is a network error.
#include "Network/Lockstep/Controller_Buffer.h"

#include "Core/Log.h"
#include "Network/Network.h"
#include "Network/Lockstep/Network_Wire.h"
#include "System/Game_Context.h"
#include "System/Input/Tessery_Controls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// The most frames the peer can add with one packet (six samples of two frames).
constexpr u32 Max_New_Frames = 2 * Player_Input_Packet::max_packet_count;
// Steps of lead beyond the one-way trip: a sample covers two steps, and a packet leaves only after
// the step that made it.
constexpr u32 Lead_Margin = 4;
// The longest run of changes kept for later samples.
constexpr size_t Change_Queue_Capacity = Controller_Buffer::ring_size;

u64 Now_Ms()
{
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

} // namespace

void Set_Local_Sample_Source(Local_Sample_Source* source) { Current_Game_Context().m_local_sample_source = source; }
void Set_Step_Frame_Listener(Step_Frame_Listener* listener) { Current_Game_Context().m_step_frame_listener = listener; }

// --- Frames ---------------------------------------------------------------------------------

const char* Frame_Request_Name(u32 request)
{
    switch (request) {
    case Frame_Request_None: return "none";
    case Frame_Request_Pause: return "pause";
    case Frame_Request_Save_Failed: return "save failed";
    case Frame_Request_Transition_Start: return "transition start";
    case Frame_Request_Level_End: return "level end";
    default: return "unknown";
    }
}

float Quantise_Axis(float value)
{
    // NaN reads as 0: a pad's value never reaches the game unchecked.
    if (!(value == value))
        return 0.0f;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return std::round(clamped * 127.0f) / 127.0f;
}

Input_Frame_State Read_Input_Frame(Game_Controller* controller)
{
    Input_Frame_State state;
    std::memset(&state, 0, sizeof(state));
    if (controller == nullptr)
        return state;
    for (u32 action = 0; action < Input_Frame_Action_Count; ++action) {
        if (controller->Is_Down(action))
            state.m_down |= 1u << action;
        if (controller->Was_Pressed(action))
            state.m_pressed |= 1u << action;
        const s32 axis = Input_Frame_Axis(action);
        if (axis >= 0)
            state.m_axes[axis] = Quantise_Axis(controller->Get_Value(action));
    }
    return state;
}

Packed_Frame Pack_Frame(const Controller_State& sample, u32 mapping, u32 request)
{
    Packed_Frame frame;
    std::memset(&frame, 0, sizeof frame);
    u32 buttons = 0;
    for (u32 i = 0; i < Controller_Button_Count; ++i)
        if (sample.values[i] > 0.5f)
            buttons |= 1u << i;
    frame.m_bytes[0] = static_cast<u8>(buttons);
    frame.m_bytes[1] = static_cast<u8>(buttons >> 8);
    for (u32 i = 0; i < 6; ++i) {
        float value = sample.values[Controller_Button_Count + i];
        value = value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
        frame.m_bytes[2 + i] = static_cast<u8>(static_cast<s8>(value * 127.0f));
    }
    frame.m_bytes[8] = static_cast<u8>((mapping <= 1 ? mapping : 0) | ((request <= 63 ? request : 0) << 2));
    return frame;
}

Controller_State Unpack_Frame(const Packed_Frame& frame)
{
    Controller_State state;
    const u32 buttons = frame.Get_Buttons();
    for (u32 i = 0; i < Controller_Button_Count; ++i)
        state.values[i] = (buttons >> i) & 1u ? 1.0f : 0.0f;
    for (u32 i = 0; i < 6; ++i)
        state.values[Controller_Button_Count + i] = float(static_cast<s8>(frame.m_bytes[2 + i])) * (1.0f / 127.0f);
    return state;
}

void Player_Input_Packet::Encode(u8 (&out)[Size]) const
{
    std::memset(out, 0, sizeof out);
    for (u32 i = 0; i < max_packet_count; ++i)
        std::memcpy(out + 10 * i, m_frames[i].m_bytes, 10);
    out[60] = m_controller_data_count;
    out[61] = m_enabled;
    out[62] = m_level;
    Network_Wire::Put_U32(out + 64, m_controller_data_frame_start);
    Network_Wire::Put_U32(out + 68, m_ack);
    Network_Wire::Put_U32(out + 72, m_consumed);
    Network_Wire::Put_U32(out + 76, m_frame_n);
}

bool Player_Input_Packet::Decode(const void* data, u32 size)
{
    if (data == nullptr || size != Size)
        return false;
    const u8* bytes = static_cast<const u8*>(data);
    if (bytes[60] > max_packet_count || bytes[61] > 1 || bytes[63] != 0)
        return false;
    for (u32 i = 0; i < max_packet_count; ++i) {
        std::memcpy(m_frames[i].m_bytes, bytes + 10 * i, 10);
        // Bit 14, bit 15 and the last byte of a frame are always 0; a mapping is 0 or 1.
        if ((bytes[10 * i + 1] & 0xC0) != 0 || bytes[10 * i + 9] != 0 || (bytes[10 * i + 8] & 3) > 1)
            return false;
    }
    m_controller_data_count = bytes[60];
    m_enabled = bytes[61];
    m_level = bytes[62];
    m_controller_data_frame_start = Network_Wire::Get_U32(bytes + 64);
    m_ack = Network_Wire::Get_U32(bytes + 68);
    m_consumed = Network_Wire::Get_U32(bytes + 72);
    m_frame_n = Network_Wire::Get_U32(bytes + 76);
    return true;
}

// --- Rings ----------------------------------------------------------------------------------

void Controller_Buffer::Ring::Push(u32 frame, const Packed_Frame& packed)
{
    // A full ring loses its oldest frame.
    if (m_count == ring_size) {
        m_head = (m_head + 1) % ring_size;
        --m_count;
    }
    m_entries[(m_head + m_count) % ring_size] = {frame, packed};
    ++m_count;
}

void Controller_Buffer::Ring::Pop()
{
    if (m_count == 0)
        return;
    m_head = (m_head + 1) % ring_size;
    --m_count;
}

// --- The buffer -----------------------------------------------------------------------------

Controller_Buffer::Controller_Buffer(u32 players, u32 this_player, Event_Manager* system_events, Network* network)
    : System_Event_Handler<Event_Player_Input_Data>(system_events ? system_events : Get_System_Event_Manager()),
      Network_Listener(nlid, network),
      m_active_player_cnt(players == 2 ? 2 : 1),
      m_this_player_id(players == 2 && this_player == 1 ? 1 : 0),
      m_other_player_id(1 - m_this_player_id),
      m_events(system_events ? system_events : Get_System_Event_Manager())
{
    for (u32 p = 0; p < m_active_player_cnt; ++p) {
        Create_Buffered_Controller(m_players[p].m_buffered);
        for (s32 preset = 0; preset < 2; ++preset) {
            Control_Mapping_Table table;
            Make_Default_Control_Mapping(&table, preset);
            Create_Mapped_Controller(m_players[p].m_mapped[preset], m_players[p].m_buffered.Get(), table);
        }
    }
    Reset();
    JQZ_LOG("Controller_Buffer(%u) NLID: %u", m_this_player_id, nlid);
}

Controller_Buffer::~Controller_Buffer() = default;

void Controller_Buffer::Reset()
{
    m_frame_difference = 0;
    m_own_ring_count = m_other_ring_count = 0;
    m_probe_frame = 0;
    m_probe_start_ms = 0;
    m_round_trip_ms = 0;
    m_probe_start_step = 0;
    m_round_trip_steps = 0;
    m_packet_received = false;
    m_consecutive_packets = 0;
    m_waiting = m_skip = m_lag = false;
    m_local_consumed = m_remote_consumed = m_local_counter = m_newest_own = 0;
    m_rings[0].Clear();
    m_rings[1].Clear();
    m_change_queue.clear();
    std::memset(m_cache, 0, sizeof m_cache);
    m_controller_data_cache_count = 0;
    m_cache_base = 0;
    m_packet = Player_Input_Packet();
    m_packet.m_enabled = m_enabled ? 1 : 0;
    m_packet.m_level = m_level;
}

Local_Sample_Source* Controller_Buffer::Get_Sample_Source() const
{
    return Current_Game_Context().m_local_sample_source;
}

Controller_State Controller_Buffer::Read_Pad(Game_Controller* pad)
{
    Controller_State state = {};
    if (pad != nullptr)
        pad->Get_State(&state);
    return state;
}

void Controller_Buffer::Queue_Change(const Packed_Frame& packed)
{
    if (!m_change_queue.empty() && m_change_queue.back().Same_Buttons_And_Bits(packed))
        return;
    if (m_change_queue.size() >= Change_Queue_Capacity) {
        JQZ_LOG_ERROR("Controller_Buffer: change queue full (%u), input change dropped.",
                      static_cast<u32>(Change_Queue_Capacity));
        return;
    }
    m_change_queue.push_back(packed);
}

u32 Controller_Buffer::Newest_Own_Frame() const
{
    return m_newest_own;
}

void Controller_Buffer::Add_Local_Frame(const Packed_Frame& packed)
{
    ++m_local_counter;
    Ring& own = m_rings[m_this_player_id];
    const u32 latest = own.m_count > 0 ? own.Back().m_frame : m_local_consumed;
    if (m_local_counter <= latest)
        return; // this step's sample is already covered
    // A fed frame keeps the call's mapping and request.
    const u32 frames = m_active_player_cnt == 2 ? 2 : 1;
    Controller_State fed;
    Local_Sample_Source* source = Get_Sample_Source();
    const bool is_fed = source != nullptr && source->Frame_Sample(m_local_counter, frames, packed.Get_Mapping(), fed);
    if (m_active_player_cnt == 2) {
        Packed_Frame frame = packed;
        if (!m_change_queue.empty()) {
            frame = m_change_queue.front();
            m_change_queue.pop_front();
        }
        if (is_fed)
            frame = Pack_Frame(fed, packed.Get_Mapping(), packed.Get_Request());
        own.Push(m_local_counter, frame);
        own.Push(m_local_counter + 1, frame);
        m_newest_own = m_local_counter + 1;
        Append_To_Cache();
        Rebuild_Packet();
    } else {
        own.Push(m_local_counter, is_fed ? Pack_Frame(fed, packed.Get_Mapping(), packed.Get_Request()) : packed);
        m_newest_own = m_local_counter;
    }
    m_own_ring_count = own.m_count;
    if (own.m_count >= 7)
        m_lag = true;
}

void Controller_Buffer::Append_To_Cache()
{
    const Ring& own = m_rings[m_this_player_id];
    m_packet.m_frame_n = own.Back().m_frame;
    // The count goes on over the game's buffers (a level's buffer replaces the last one's).
    u32& appends = Current_Game_Context().m_input_cache_appends;
    ++appends;
    if (m_probe_frame == 0 && appends >= 30) {
        appends = 0;
        m_probe_frame = own.Back().m_frame;
    }
    if (m_controller_data_cache_count >= ring_size) {
        JQZ_LOG_ERROR("Controller_Buffer: send cache full (%u), frame %u not cached.", ring_size,
                      own.Back().m_frame);
        return;
    }
    m_cache[m_controller_data_cache_count++] = own.Back().m_packed;
}

void Controller_Buffer::Rebuild_Packet()
{
    const u32 count = std::min(m_controller_data_cache_count, Player_Input_Packet::max_packet_count);
    m_packet.m_controller_data_count = static_cast<u8>(count);
    m_packet.m_controller_data_frame_start = m_cache_base + 1;
    // The newest frame is always the last one the packet carries (each sample covers two). A value
    // kept from before an acknowledgement would announce frames the peer has consumed, and with both
    // own rings full neither side would add the frame that moves the other on.
    m_packet.m_frame_n = m_cache_base + 2 * count;
    for (u32 i = 0; i < count; ++i)
        m_packet.m_frames[i] = m_cache[i];
}

bool Controller_Buffer::Pop_Frames()
{
    Ring& own = m_rings[m_this_player_id];
    if (own.m_count == 0)
        return false;
    if (m_active_player_cnt == 2) {
        const Ring& other = m_rings[m_other_player_id];
        if (other.m_count == 0 || other.Front().m_frame != own.Front().m_frame) {
            // Both heads always carry the same frame; anything else is a broken lock-step.
            JQZ_LOG_ERROR("Controller_Buffer: frames out of step (%u, %u).", own.Front().m_frame,
                          other.m_count ? other.Front().m_frame : 0u);
            if (Network* network = Get_Listener_Network())
                network->Record_Error(Network_Error(Network_Error::synchronize));
            return false;
        }
    }
    m_local_consumed = own.Front().m_frame;
    for (u32 p = 0; p < m_active_player_cnt; ++p) {
        Ring& ring = m_rings[p];
        Player& player = m_players[p];
        const Packed_Frame& packed = ring.Front().m_packed;
        player.m_buffered->Set_State(Unpack_Frame(packed));
        player.m_mapping = packed.Get_Mapping();
        player.m_request = packed.Get_Request();
        ring.Pop();
        Game_Controller* controller = player.m_mapped[player.m_mapping > 1 ? 0 : player.m_mapping].Get();
        Player_Input_Frame& frame = player.m_frame;
        frame.m_state = Read_Input_Frame(controller);
        frame.m_request = player.m_request;
        frame.m_controller = controller;
    }
    m_packet.m_consumed = m_local_consumed;
    const Player_Input_Frame frames[2] = {m_players[0].m_frame, m_players[1].m_frame};
    if (Local_Sample_Source* source = Get_Sample_Source())
        source->On_Step(frames, m_active_player_cnt);
    if (Step_Frame_Listener* listener = Current_Game_Context().m_step_frame_listener)
        listener->On_Step_Frames(frames, m_active_player_cnt);
    if (m_rings[m_this_player_id].m_count == 0)
        m_own_ring_count = 0;
    if (m_rings[m_other_player_id].m_count == 0)
        m_other_ring_count = 0;
    return true;
}

u32 Controller_Buffer::Push_Local_Frame(Game_Controller* pad, s32 mapping, u32 request, float dt)
{
    // A fed frame replaces the pad's sample where the frame is added (Add_Local_Frame).
    const Controller_State sample = Read_Pad(pad);
    const Packed_Frame packed = Pack_Frame(sample, mapping > 0 ? 1u : 0u, request);
    Ring& own = m_rings[m_this_player_id];
    bool step = false;
    if (m_active_player_cnt == 1) {
        if (own.m_count == 0) {
            Add_Local_Frame(packed);
        } else {
            step = Pop_Frames();
            Add_Local_Frame(packed);
        }
        Post_Current();
        return step ? 1 : 0;
    }

    ++m_steps_asked;
    // Every change of the sample is kept, also on steps that add no frame: a press made while
    // this side waits or catches up still reaches both players.
    Queue_Change(packed);
    m_frame_difference = s32(m_local_consumed - m_remote_consumed);
    m_consecutive_packets = m_packet_received ? m_consecutive_packets + 1 : 0;
    m_packet_received = false;
    const Ring& other = m_rings[m_other_player_id];
    bool all_released = true;
    for (u32 i = 0; i < Controller_Button_Count; ++i)
        all_released = all_released && !((packed.Get_Buttons() >> i) & 1u);

    if (m_waiting) {
    } else if (other.m_count > 0 && m_local_consumed - m_remote_consumed >= ring_size && m_local_consumed >= m_remote_consumed) {
        m_waiting = true;
        JQZ_LOG_WARNING(">> Warning: Player frames diff too large: %d - %d = %d. Waiting...", s32(m_local_consumed),
                        s32(m_remote_consumed), s32(ring_size));
    } else if (own.m_count < 2) {
        JQZ_LOG("Controller_Buffer: Priming %u...", own.m_count);
        Add_Local_Frame(packed);
        Add_Local_Frame(packed);
    } else {
        if (m_lag && m_consecutive_packets >= 8)
            m_skip = true;
        if (other.m_count == 0) {
            const bool full = own.m_count >= Get_Lead_Limit();
            if (!full && !(m_skip && own.m_count > 2 && all_released))
                Add_Local_Frame(packed);
        } else if (Pop_Frames()) {
            const u32 adds = m_own_ring_count == 0 ? 2 : 1;
            for (u32 i = 0; i < adds; ++i)
                if (!m_skip && own.m_count < Get_Lead_Limit())
                    Add_Local_Frame(packed);
            // Caught up once the lead is back within the one-way trip and its margin (counted in
            // steps): a shorter lead would stall the partner on a long link.
            if (m_lag && (own.m_count == 2 || m_round_trip_steps / 2 + Lead_Margin >= own.m_count))
                m_skip = m_lag = false;
            step = true;
        }
    }
    Post_Current();
    if (m_probe_frame != 0 && m_probe_start_ms == 0) {
        m_probe_start_ms = Now_Ms();
        m_probe_start_step = m_steps_asked;
    }
    // What the game's watchdog reads: a partner that stops stepping leaves this side here.
    m_stalled_seconds = step ? 0.0f : m_stalled_seconds + dt;
    return step ? 1 : 0;
}

const Player_Input_Frame& Controller_Buffer::Get_Player_Frame(u32 player) const
{
    if (player >= m_active_player_cnt)
        return m_empty_frame;
    return m_players[player].m_frame;
}

void Controller_Buffer::Post_Packet(const u8 (&bytes)[Player_Input_Packet::Size])
{
    if (m_events != nullptr)
        m_events->Post(Event_Ids::player_input_data, bytes, sizeof bytes, Event_Post_Unreliable_Flags);
}

void Controller_Buffer::Post_Current()
{
    if (m_active_player_cnt != 2)
        return;
    u8 bytes[Player_Input_Packet::Size];
    m_packet.Encode(bytes);
    Post_Packet(bytes);
    // A packet holds six samples; on a long round trip more wait unacknowledged, and they follow
    // in packets of their own, each starting where the one before ends.
    Player_Input_Packet more = m_packet;
    for (u32 first = Player_Input_Packet::max_packet_count; first < m_controller_data_cache_count;
         first += Player_Input_Packet::max_packet_count) {
        const u32 count = std::min(m_controller_data_cache_count - first, Player_Input_Packet::max_packet_count);
        more.m_controller_data_count = u8(count);
        more.m_controller_data_frame_start = m_cache_base + 2 * first + 1;
        more.m_frame_n = m_cache_base + 2 * (first + count);
        for (u32 i = 0; i < Player_Input_Packet::max_packet_count; ++i)
            more.m_frames[i] = i < count ? m_cache[first + i] : Packed_Frame{};
        more.Encode(bytes);
        Post_Packet(bytes);
    }
}

u32 Controller_Buffer::Get_Lead_Limit() const
{
    return std::clamp(m_round_trip_steps / 2 + Lead_Margin, min_lead, max_lead);
}

void Controller_Buffer::Send_Input_Packet()
{
    Post_Current();
}

void Controller_Buffer::Enable()
{
    JQZ_LOG("Controller_Buffer: Enabled");
    m_enabled = true;
    m_packet.m_enabled = 1;
    Post_Current();
}

void Controller_Buffer::Disable()
{
    JQZ_LOG("Controller_Buffer: Disabled");
    m_enabled = false;
    if (m_active_player_cnt != 2) {
        Reset();
        return;
    }
    m_packet.m_enabled = 0;
    Post_Current();
    // The frames stay until the peer's packet says it has disabled too (the packet handler
    // resets then); the game keeps sending this packet on the steps it does not advance.
    if (!m_peer_enabled)
        Reset();
}

void Controller_Buffer::On_Event(const Event_Player_Input_Data* payload)
{
    Receive_Packet(payload->m_bytes, sizeof payload->m_bytes);
}

void Controller_Buffer::Receive(u32 type, const void* data, u32 size)
{
    if (type == nlid)
        Receive_Packet(data, size);
}

void Controller_Buffer::Refuse(const char* why)
{
    ++m_refused;
    u32 held = 0;
    if (m_refusal_lines.Allow(why, held))
        JQZ_LOG_ERROR("Controller_Buffer: refused an input packet: %s (%u refused since the last such line).", why,
                      held + 1);
    if (Network* network = Get_Listener_Network())
        network->Record_Error(Network_Error(Network_Error::synchronize));
}

void Controller_Buffer::Receive_Packet(const void* data, u32 size)
{
    if (m_active_player_cnt != 2)
        return; // nobody sends to a game of one player
    Player_Input_Packet packet;
    if (!packet.Decode(data, size)) {
        Refuse("malformed");
        return;
    }
    ++m_received;
    if (packet.m_level != m_level) {
        // Sent for the level before this one (or the next, by a peer that is already there):
        // its frame numbers are not this buffer's. The peer repeats its packets every step.
        ++m_other_level_packets;
        return;
    }
    Ring& other = m_rings[m_other_player_id];
    const u32 latest = other.m_count > 0 ? other.Back().m_frame : m_local_consumed;
    const u32 start = packet.m_controller_data_frame_start;
    bool adds = m_peer_enabled && packet.m_frame_n > latest;
    if (adds) {
        // Every new frame must lie in the packet's entries, and no honest packet brings more
        // than its six samples.
        if (start == 0 || start > packet.m_frame_n || packet.m_frame_n - start >= Max_New_Frames ||
            (packet.m_frame_n - start) / 2 >= packet.m_controller_data_count) {
            Refuse("its frames do not follow ours");
            return;
        }
        // A later packet of the same send whose predecessor was lost or is still on its way: its
        // frames do not join ours yet (every step sends them again).
        adds = start <= latest + 1;
    }
    if (m_enabled) {
        if (packet.m_ack > m_newest_own) {
            Refuse("it acknowledges a frame never sent");
            return;
        }
        if (packet.m_consumed > m_newest_own) {
            Refuse("it consumed a frame never sent");
            return;
        }
    }

    m_packet_received = true;
    if (adds) {
        for (u32 f = latest + 1; f <= packet.m_frame_n; ++f)
            other.Push(f, packet.m_frames[(f - packet.m_controller_data_frame_start) / 2]);
        m_other_ring_count = other.m_count;
        m_packet.m_ack = packet.m_frame_n;
    }
    if (m_enabled) {
        if (packet.m_ack > m_cache_base) {
            if (m_probe_frame != 0 && packet.m_ack >= m_probe_frame) {
                m_round_trip_ms = m_probe_start_ms ? u32(Now_Ms() - m_probe_start_ms) : 0;
                m_round_trip_steps = m_probe_start_ms ? m_steps_asked - m_probe_start_step : 0;
                m_probe_frame = 0;
                m_probe_start_ms = 0;
            }
            const u32 drop = std::min((packet.m_ack - m_cache_base) / 2, m_controller_data_cache_count);
            std::memmove(m_cache, m_cache + drop, (m_controller_data_cache_count - drop) * sizeof(Packed_Frame));
            m_controller_data_cache_count -= drop;
            m_cache_base = packet.m_ack;
            Rebuild_Packet();
        }
        if (packet.m_consumed > m_remote_consumed) {
            m_remote_consumed = packet.m_consumed;
            // Reached or passed: the packet that carried the exact frame may have been lost.
            if (m_remote_consumed >= m_local_counter)
                m_waiting = false;
        }
    }
    if (packet.m_ack == 0 || packet.m_ack >= m_cache_base) {
        m_peer_enabled = packet.m_enabled != 0;
        if (!m_peer_enabled && !m_enabled)
            Reset();
    }
}
