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
enum Seal_Stream : JQZ_ORVO::u8 {
    Seal_Reliable = 0,   ///< peer-to-peer, reliable
    Seal_Unreliable = 1, ///< peer-to-peer, unreliable
    Seal_Control = 2,    ///< the lobbies' control messages
    Seal_Stream_Count = 3,
};

/// Bytes a seal adds to a message: its counter, then its tag.
constexpr size_t k_seal_size = 16;

/// The message followed by its seal: the counter and the tag over the two users, the stream, the
/// counter and the message.
std::string Seal_Message(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, Seal_Stream stream,
                         JQZ_ORVO::u64 counter, const void* data, size_t size);

/// Checks a sealed message that `from` sent to `to`: true, with its counter and the length of the
/// message before the seal, when the tag is right.
bool Open_Seal(const Sip_Key& key, JQZ_ORVO::u64 from, JQZ_ORVO::u64 to, Seal_Stream stream, const JQZ_ORVO::u8* data,
               size_t size, JQZ_ORVO::u64& counter, size_t& length);
