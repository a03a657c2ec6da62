// Seals: SipHash-2-4 tags over what a message says and who says it to whom.
#include "Peer_Seal.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

using namespace JQZ_ORVO;

namespace {

// Binds messages and datagrams to their sender, receiver and counter with keyed 64-bit tags.
// Pair_Key mixes two run secrets into the key that both sealing and checking take. Sealing puts
// little-endian trailer fields after the payload; checking finds them by counting back from the
// end, recomputes the tag over the same header and payload, and sets its outputs once the tag
// matches. A repeated counter still passes the tag check, so refusing repeats is left to
// Datagram_Window::Take, called with the counter that the check returned.
void Put_Le64(u8* out, u64 value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = (u8)(value >> (8 * i));
}

u64 Get_Le64(const u8* in)
{
    u64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

// What the tag covers besides the message: both users, the stream and the counter, so that a
// message cannot be turned back to its sender, moved to another stream or played again.
constexpr size_t k_header_size = 8 + 8 + 1 + 8;
// Where a message names its stream (below Seal_Stream_Count), a datagram's tag has this: the two
// never stand for each other.
constexpr u8 k_datagram_kind = 0xD6;

// Fixed offsets: from at 0, to at 8, kind at 16, counter at 17 to 24. Swapping from and to gives
// other bytes, so a tag holds for one direction.
void Put_Header(u8* bytes, u64 from, u64 to, u8 kind, u64 counter)
{
    Put_Le64(bytes, from);
    Put_Le64(bytes + 8, to);
    bytes[16] = kind;
    Put_Le64(bytes + 17, counter);
}

u64 Tag(const Sip_Key& key, u64 from, u64 to, Seal_Stream stream, u64 counter, const void* data, size_t size)
{
    std::string input(k_header_size + size, '\0');
    u8* bytes = reinterpret_cast<u8*>(input.data());
    Put_Header(bytes, from, to, stream, counter);
    // An empty message may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        memcpy(bytes + k_header_size, data, size);
    return Sip_Hash_24(key, input.data(), input.size());
}

// Every datagram is tagged: on the stack, with no allocation.
u64 Datagram_Tag(const Sip_Key& key, u64 from, u64 to, u64 counter, const u8* data, size_t size)
{
    // Holds 25 + 4080 bytes and is not bounds-checked here: callers must refuse a longer datagram
    // first, as Prove_Datagram and Check_Datagram do.
    u8 input[k_header_size + k_max_datagram];
    Put_Header(input, from, to, k_datagram_kind, counter);
    if (size > 0)
        memcpy(input + k_header_size, data, size);
    return Sip_Hash_24(key, input, k_header_size + size);
}

int Hex_Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Capitals are refused; To_Hex writes lower case, so its text reads back.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool Run_Secret::operator==(const Run_Secret& other) const { return memcmp(m_bytes, other.m_bytes, sizeof m_bytes) == 0; }

std::string Run_Secret::To_Hex() const
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (u8 byte : m_bytes) {
        // High half first: 0xA7 becomes "a7".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool Run_Secret::From_Hex(const std::string& text)
{
    if (text.size() != 2 * sizeof m_bytes)
        return false;
    // Decoded aside, so that a bad digit halfway leaves the present secret untouched.
    u8 bytes[sizeof m_bytes];
    for (size_t i = 0; i < sizeof bytes; ++i) {
        const int high = Hex_Value(text[2 * i]), low = Hex_Value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = (u8)(high * 16 + low);
    }
    memcpy(m_bytes, bytes, sizeof bytes);
    return true;
}

bool Make_Run_Secret(Run_Secret& secret)
{
    size_t done = 0;
    while (done < sizeof secret.m_bytes) {
        // The kernel may give fewer bytes than asked, so each turn asks for the rest. After a
        // failure the secret may be partly filled and must not be used.
        const ssize_t n = getrandom(secret.m_bytes + done, sizeof secret.m_bytes - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

Sip_Key Pair_Key(u64 user_a, const Run_Secret& secret_a, u64 user_b, const Run_Secret& secret_b)
{
    // Taken in the order of the users, so that both sides draw the same key; each half needs both
    // secrets.
    const bool a_first = user_a < user_b;
    // For users 9 and 4, first is 4 and second is 9 whichever is passed as user_a; the secrets
    // follow their users.
    const u64 first = a_first ? user_a : user_b, second = a_first ? user_b : user_a;
    const Run_Secret& secret_first = a_first ? secret_a : secret_b;
    const Run_Secret& secret_second = a_first ? secret_b : secret_a;
    const Sip_Key key_first = Sip_Key_From_Bytes(secret_first.m_bytes);
    const Sip_Key key_second = Sip_Key_From_Bytes(secret_second.m_bytes);
    u64 half[2];
    for (u8 index = 0; index < 2; ++index) {
        u8 input[1 + 8 + 8 + 16];
        // The index is the one input byte that differs between the two halves of the key, so they
        // come out as separate hashes.
        input[0] = index;
        Put_Le64(input + 1, first);
        Put_Le64(input + 9, second);
        memcpy(input + 17, secret_second.m_bytes, 16);
        const u64 one = Sip_Hash_24(key_first, input, sizeof input);
        // Replaces the last 16 bytes only; index and users stay for the second hash, made under
        // the other secret.
        memcpy(input + 17, secret_first.m_bytes, 16);
        const u64 other = Sip_Hash_24(key_second, input, sizeof input);
        half[index] = one ^ other;
    }
    return Sip_Key{half[0], half[1]};
}

std::string Seal_Message(const Sip_Key& key, u64 from, u64 to, Seal_Stream stream, u64 counter, const void* data,
                         size_t size)
{
    // A 5-byte message gives 22 bytes: the stream at 5, the counter at 6 to 13, the tag at 14 to
    // 21.
    std::string out(size + k_seal_size, '\0');
    u8* bytes = reinterpret_cast<u8*>(out.data());
    if (size > 0)
        memcpy(bytes, data, size);
    bytes[size] = stream;
    Put_Le64(bytes + size + 1, counter);
    Put_Le64(bytes + size + 9, Tag(key, from, to, stream, counter, data, size));
    return out;
}

bool Open_Seal(const Sip_Key& key, u64 from, u64 to, const u8* data, size_t size, Seal_Stream& stream, u64& counter,
               size_t& length)
{
    // Must come before the subtraction, which would wrap for a short input. Exactly 17 bytes is a
    // sealed empty message.
    if (data == nullptr || size < k_seal_size)
        return false;
    const size_t message = size - k_seal_size;
    const u8 sealed_stream = data[message];
    const u64 sealed_counter = Get_Le64(data + message + 1);
    const u64 tag = Get_Le64(data + message + 9);
    // The range is tested first, so an unknown stream is refused without hashing, and
    // k_datagram_kind (214) can't pass as a stream.
    if (sealed_stream >= Seal_Stream_Count ||
        !Tags_Equal(tag, Tag(key, from, to, Seal_Stream(sealed_stream), sealed_counter, data, message)))
        return false;
    stream = Seal_Stream(sealed_stream);
    counter = sealed_counter;
    length = message;
    return true;
}

bool Prove_Datagram(const Sip_Key& key, u64 from, u64 to, u64 counter, u8* data, size_t size)
{
    // Also keeps Datagram_Tag within its stack buffer.
    if (size > k_max_datagram)
        return false;
    Put_Le64(data + size, counter);
    Put_Le64(data + size + 8, Datagram_Tag(key, from, to, counter, data, size));
    return true;
}

bool Check_Datagram(const Sip_Key& key, u64 from, u64 to, const u8* data, size_t size, u64& counter, size_t& length)
{
    // The lower bound is tested before the subtraction that relies on it; sizes from 16 to 4096 go
    // on.
    if (data == nullptr || size < k_datagram_proof_size || size - k_datagram_proof_size > k_max_datagram)
        return false;
    const size_t datagram = size - k_datagram_proof_size;
    const u64 sent_counter = Get_Le64(data + datagram);
    if (!Tags_Equal(Get_Le64(data + datagram + 8), Datagram_Tag(key, from, to, sent_counter, data, datagram)))
        return false;
    counter = sent_counter;
    length = datagram;
    return true;
}

// Pass only counters whose tag matched: a bogus high one would move the window on and make genuine
// ones too old. In a fresh window counter 0 is taken once, since bit 0 is still clear.
bool Datagram_Window::Take(u64 counter)
{
    constexpr u64 span = 64;
    if (counter > m_newest) {
        const u64 ahead = counter - m_newest;
        // From newest 10 to 13 the bits move up by 3, so the old newest is now bit 3. A shift by
        // 64 or more is undefined, hence the separate zero.
        m_seen = ahead >= span ? 0 : m_seen << ahead;
        m_seen |= 1;
        m_newest = counter;
        return true;
    }
    const u64 behind = m_newest - counter;
    // With newest 100, counter 37 (63 behind) can still be judged and 36 is refused. Testing the
    // span first keeps the shift defined.
    if (behind >= span || (m_seen >> behind & 1) != 0)
        return false;
    m_seen |= u64(1) << behind;
    return true;
}
