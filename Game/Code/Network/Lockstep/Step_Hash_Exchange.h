// Step_Hash_Exchange: the step hashes of both co-op machines, logged, exchanged and compared.
#pragma once

#include "Base/Types.h"
#include "Network/Network_Listener.h"
#include "Network/Lockstep/Network_Wire.h"

/// The message that carries one step's hash to the peer (16 bytes, little-endian): a tag, the
/// step, the hash and the sender's interval.
struct Step_Hash_Message {
    static constexpr JQZ_ORVO::u32 Size = 16;
    static constexpr JQZ_ORVO::u32 Tag = 0x48535453u; ///< "STSH"

    JQZ_ORVO::u32 m_step = 0;
    JQZ_ORVO::u32 m_hash = 0;
    JQZ_ORVO::u32 m_interval = 0;

    void Encode(JQZ_ORVO::u8 (&out)[Size]) const;
    /// False for a wrong size or tag, step 0, or an interval outside 1 to Max_Interval.
    bool Decode(const void* data, JQZ_ORVO::u32 size);
};

/// Hashes every how many steps unless the settings say otherwise, and the largest interval taken.
constexpr JQZ_ORVO::u32 Step_Hash_Default_Interval = 60;
constexpr JQZ_ORVO::u32 Step_Hash_Max_Interval = 3600;
/// interval when it is 1 to Step_Hash_Max_Interval, else the default.
JQZ_ORVO::u32 Step_Hash_Interval_Or_Default(JQZ_ORVO::s32 interval);

/// Keeps this machine's recent step hashes; every interval steps logs "Step_Hash: step <n> hash
/// 0x<8 hex>" and, online, sends the hash. A peer's hash is compared with this machine's hash of
/// the same step as soon as both are known. A mismatch is logged with its step and recorded as a
/// synchronize error (which ends the session); a message that cannot be true is refused the same way.
class Step_Hash_Exchange : private Network_Listener {
public:
    static constexpr JQZ_ORVO::u32 nlid = Network_Wire::type_step_hash;
    /// Own hashes kept (steps); a peer in lock-step is never further away than this.
    static constexpr JQZ_ORVO::u32 history_size = 256;
    /// Peer hashes kept until this machine reaches their step.
    static constexpr JQZ_ORVO::u32 pending_size = 64;

    /// interval: steps between logged (and sent) hashes; online: send to the peer and compare.
    /// Listens on the given network (the game's by default).
    Step_Hash_Exchange(JQZ_ORVO::u32 interval, bool online, Network* network = nullptr);

    /// Sends and compares from now on (or no longer).
    void Set_Online(bool online) { m_online = online; }

    /// This machine's hash of its next step (steps count from 1).
    void On_Local_Step(JQZ_ORVO::u32 hash);
    /// Whether this machine's next step is logged and sent (hashing costs: only those are).
    bool Wants_Next_Hash() const { return (m_step + 1) % m_interval == 0; }
    /// This machine's next step, not hashed; a peer's hash of it is left uncompared.
    void On_Local_Step_Unhashed();

    /// A message from the peer.
    void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size) override;

    JQZ_ORVO::u32 Get_Step() const { return m_step; }
    JQZ_ORVO::u32 Get_Interval() const { return m_interval; }
    /// The peer's hashes that matched this machine's.
    JQZ_ORVO::u32 Get_Checks_Passed() const { return m_checks_passed; }
    /// The step of the first mismatch (0: none).
    JQZ_ORVO::u32 Get_Mismatch_Step() const { return m_mismatch_step; }
    bool Has_Failed() const { return m_failed; }

private:
    struct Step_Entry {
        JQZ_ORVO::u32 m_step;
        JQZ_ORVO::u32 m_hash;
        bool m_hashed;
    };
    void Compare(JQZ_ORVO::u32 step, JQZ_ORVO::u32 own, JQZ_ORVO::u32 peer);
    void Refuse(const char* why, JQZ_ORVO::u32 step);
    void Fail();

    JQZ_ORVO::u32 m_interval;
    bool m_online;
    JQZ_ORVO::u32 m_step = 0;
    Step_Entry m_history[history_size] = {};
    Step_Entry m_pending[pending_size] = {};
    JQZ_ORVO::u32 m_pending_count = 0;
    JQZ_ORVO::u32 m_last_peer_step = 0;
    JQZ_ORVO::u32 m_checks_passed = 0;
    JQZ_ORVO::u32 m_mismatch_step = 0;
    bool m_failed = false;
};
