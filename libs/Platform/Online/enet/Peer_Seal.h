// The proof that a message comes from the program that holds a seat: every message between two
// programs ends in a counter and a tag keyed with what only those two know.
#pragma once

#include <cstddef>
#include <string>

#include "Base/Types.h"
#include "Sip_Hash.h"

/// A program run's own secret: random, published only in its seat's record in the private
/// rendezvous folder, never sent.
struct Run_Secret {
    JQZ_ORVO::u8 m_bytes[16] = {};

    bool operator==(const Run_Secret& other) const;
    /// 32 hex digits.
    std::string To_Hex() const;
    /// False unless the text is 32 hex digits.
    bool From_Hex(const std::string& text);
};

/// Fills the secret from the kernel's generator; false when it has none to give.
bool Make_Run_Secret(Run_Secret& secret);

/// The key of two program runs, the same on both sides: drawn from both secrets and both users.
Sip_Key Pair_Key(JQZ_ORVO::u64 user_a, const Run_Secret& secret_a, JQZ_ORVO::u64 user_b, const Run_Secret& secret_b);

/// The kinds of message that count apart: each kind arrives in order, so its counter only grows.
/// A message names its kind in its seal (the transport may send an unreliable packet reliably).
enum Seal_Stream : JQZ_ORVO::u8 {
    Seal_Reliable = 0,   ///< peer-to-peer, reliable
    Seal_Unreliable = 1, ///< peer-to-peer, unreliable
    Seal_Control = 2,    ///< the lobbies' control messages
    Seal_Stream_Count = 3,
};

/// Bytes a seal adds to a message: its kind, its counter, then its tag.
constexpr size_t k_seal_size = 17;

/// The message followed by its seal: the kind, the counter and the tag over the two users, the
/// kind, the counter and the message.
std::string Seal_Message(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, Seal_Stream stream,
                         JQZ_ORVO::u64 counter, const void* data, size_t size);

/// Checks a sealed message that `from` sent to `to`: true, with its kind, its counter and the length
/// of the message before the seal, when the tag is right.
bool Open_Seal(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, const JQZ_ORVO::u8* data, size_t size,
               Seal_Stream& stream, JQZ_ORVO::u64& counter, size_t& length);

/// Bytes the proof adds to a datagram: its counter, then its tag.
constexpr size_t k_datagram_proof_size = 16;
/// Longest datagram a proof is made for or checked on: with its proof it fits the 4,096 bytes the
/// transport reads at once (the transport's largest datagram is held to it).
constexpr size_t k_max_datagram = 4096 - k_datagram_proof_size;

/// Writes the proof of the datagram of `size` bytes at `data` after it (room for it must follow):
/// the counter and the tag over the two users, the counter and every byte of the datagram. False,
/// and nothing written, for a datagram longer than the longest.
bool Prove_Datagram(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, JQZ_ORVO::u64 counter, JQZ_ORVO::u8* data,
                    size_t size);

/// Checks a proven datagram that `from` sent to `to`: true, with its counter and the length of the
/// datagram before the proof, when the tag is right.
bool Check_Datagram(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, const JQZ_ORVO::u8* data, size_t size,
                    JQZ_ORVO::u64& counter, size_t& length);

/// The counters of the datagrams taken from one program: datagrams may come out of order, so the
/// newest and which of the 64 before it came are kept.
struct Datagram_Window {
    JQZ_ORVO::u64 m_newest = 0;
    JQZ_ORVO::u64 m_seen = 0; ///< bit i: the datagram counted m_newest - i came
    /// True, and the counter noted, when no datagram with it came yet; false for one that came,
    /// or one too old to tell.
    bool Take(JQZ_ORVO::u64 counter);
};
