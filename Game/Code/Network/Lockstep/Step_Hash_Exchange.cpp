// Step_Hash_Exchange: a ring of own hashes, a short list of the peer's early ones, the compare.
#include "Network/Lockstep/Step_Hash_Exchange.h"

#include "Core/Log.h"
#include "Network/Network.h"

using namespace JQZ_ORVO;

void Step_Hash_Message::Encode(u8 (&out)[Size]) const
{
    Network_Wire::Put_U32(out, Tag);
    Network_Wire::Put_U32(out + 4, m_step);
    Network_Wire::Put_U32(out + 8, m_hash);
    Network_Wire::Put_U32(out + 12, m_interval);
}

bool Step_Hash_Message::Decode(const void* data, u32 size)
{
    if (data == nullptr || size != Size)
        return false;
    const u8* bytes = static_cast<const u8*>(data);
    if (Network_Wire::Get_U32(bytes) != Tag)
        return false;
    m_step = Network_Wire::Get_U32(bytes + 4);
    m_hash = Network_Wire::Get_U32(bytes + 8);
    m_interval = Network_Wire::Get_U32(bytes + 12);
    // The fields are already overwritten when this range check fails, so a caller may use them
    // only after true.
    return m_step != 0 && m_interval >= 1 && m_interval <= Step_Hash_Max_Interval;
}

u32 Step_Hash_Interval_Or_Default(s32 interval)
{
    if (interval < 1 || u32(interval) > Step_Hash_Max_Interval)
        return Step_Hash_Default_Interval;
    return u32(interval);
}

// An interval too large for s32 turns negative in the cast and gets the default too. m_interval is
// therefore never 0, which the modulo by it relies on.
Step_Hash_Exchange::Step_Hash_Exchange(u32 interval, bool online, Network* network)
    : Network_Listener(nlid, network), m_interval(Step_Hash_Interval_Or_Default(s32(interval))), m_online(online)
{
}

void Step_Hash_Exchange::On_Local_Step(u32 hash)
{
    ++m_step;
    // Every step is entered, not only those sent, because the peer may use another interval. Step
    // 257 overwrites step 1, both in slot 1.
    m_history[m_step % history_size] = {m_step, hash, true};
    if (m_step % m_interval == 0) {
        JQZ_LOG("Step_Hash: step %u hash 0x%08x", m_step, hash);
        Network* network = Get_Listener_Network();
        // Sending comes before the compare below: a mismatch there sets m_failed, and the peer
        // would then not get this hash.
        if (m_online && !m_failed && network != nullptr) {
            Step_Hash_Message message;
            message.m_step = m_step;
            message.m_hash = hash;
            message.m_interval = m_interval;
            u8 bytes[Step_Hash_Message::Size];
            message.Encode(bytes);
            network->Send(nlid, bytes, sizeof bytes, true);
        }
    }
    // The peer's hash of this step may have come first.
    for (u32 i = 0; i < m_pending_count; ++i) {
        if (m_pending[i].m_step != m_step)
            continue;
        const u32 peer = m_pending[i].m_hash;
        // The last entry fills the gap; order does not matter, as entries are found by step.
        // Receive takes only rising steps, so no second entry for this step can follow.
        m_pending[i] = m_pending[--m_pending_count];
        Compare(m_step, hash, peer);
        break;
    }
}

void Step_Hash_Exchange::On_Local_Step_Unhashed()
{
    ++m_step;
    // The entry is written even without a hash, so that Receive can tell a step that was not
    // hashed from one that has left the ring.
    m_history[m_step % history_size] = {m_step, 0, false};
    for (u32 i = 0; i < m_pending_count; ++i) {
        if (m_pending[i].m_step == m_step) {
            m_pending[i] = m_pending[--m_pending_count];
            break;
        }
    }
}

void Step_Hash_Exchange::Receive(u32 type, const void* data, u32 size)
{
    if (type != nlid || !m_online || m_failed)
        return;
    Step_Hash_Message message;
    if (!message.Decode(data, size)) {
        Refuse("malformed", 0);
        return;
    }
    // The messages travel reliably, hence in order.
    if (message.m_step <= m_last_peer_step) {
        // m_last_peer_step starts at 0 and grows with each accepted message, so a repeated step is
        // refused as well.
        Refuse("its step does not follow the last one", message.m_step);
        return;
    }
    // At own step 100, steps up to 356 pass.
    if (message.m_step > m_step + history_size) {
        Refuse("its step is further ahead than lock-step allows", message.m_step);
        return;
    }
    m_last_peer_step = message.m_step;
    if (message.m_step <= m_step) {
        const Step_Entry& own = m_history[message.m_step % history_size];
        // The slot may hold a later step. At own step 300, slot 40 holds step 296, so a peer hash
        // of step 40 is refused; 45 is the oldest step still kept.
        if (own.m_step != message.m_step) {
            // Older than the history: the peer was that far behind, which lock-step rules out.
            Refuse("its step is older than the kept hashes", message.m_step);
            return;
        }
        if (!own.m_hashed)
            return; // another interval than ours: this machine did not hash that step
        Compare(message.m_step, own.m_hash, message.m_hash);
        return;
    }
    // Separate from the limit on steps: a peer that sends every step fills the 64 entries after 64
    // steps ahead, one that sends every 60th has at most 5 waiting.
    if (m_pending_count == pending_size) {
        Refuse("too many hashes ahead of this machine", message.m_step);
        return;
    }
    m_pending[m_pending_count++] = {message.m_step, message.m_hash, true};
}

void Step_Hash_Exchange::Compare(u32 step, u32 own, u32 peer)
{
    if (m_failed)
        return;
    if (own == peer) {
        ++m_checks_passed;
        return;
    }
    m_mismatch_step = step;
    JQZ_LOG_ERROR("Step_Hash: mismatch at step %u: this machine 0x%08x, the peer 0x%08x.", step, own, peer);
    Fail();
}

// Leaves m_mismatch_step alone, so a failure with mismatch step 0 means a refused message and not
// differing hashes.
void Step_Hash_Exchange::Refuse(const char* why, u32 step)
{
    JQZ_LOG_ERROR("Step_Hash: refused the peer's hash of step %u: %s.", step, why);
    Fail();
}

void Step_Hash_Exchange::Fail()
{
    // Nothing here clears the flag again: own steps are still counted and logged, but sending and
    // comparing have ended, so the waiting peer hashes are dropped.
    m_failed = true;
    m_pending_count = 0;
    if (Network* network = Get_Listener_Network())
        network->Record_Error(Network_Error(Network_Error::synchronize));
}
