// Seals: SipHash-2-4 tags over what a message says and who says it to whom.
#include "Peer_Seal.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

using namespace JQZ_ORVO;

namespace {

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

u64 Tag(const Sip_Key& key, u64 from, u64 to, Seal_Stream stream, u64 counter, const void* data, size_t size)
{
    std::string input(k_header_size + size, '\0');
    u8* bytes = reinterpret_cast<u8*>(input.data());
    Put_Le64(bytes, from);
    Put_Le64(bytes + 8, to);
    bytes[16] = stream;
    Put_Le64(bytes + 17, counter);
    if (size > 0)
        memcpy(bytes + k_header_size, data, size);
    return Sip_Hash_24(key, input.data(), input.size());
}

int Hex_Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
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
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool Run_Secret::From_Hex(const std::string& text)
{
    if (text.size() != 2 * sizeof m_bytes)
        return false;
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
    const u64 first = a_first ? user_a : user_b, second = a_first ? user_b : user_a;
    const Run_Secret& secret_first = a_first ? secret_a : secret_b;
    const Run_Secret& secret_second = a_first ? secret_b : secret_a;
    const Sip_Key key_first = Sip_Key_From_Bytes(secret_first.m_bytes);
    const Sip_Key key_second = Sip_Key_From_Bytes(secret_second.m_bytes);
    u64 half[2];
    for (u8 index = 0; index < 2; ++index) {
        u8 input[1 + 8 + 8 + 16];
        input[0] = index;
        Put_Le64(input + 1, first);
        Put_Le64(input + 9, second);
        memcpy(input + 17, secret_second.m_bytes, 16);
        const u64 one = Sip_Hash_24(key_first, input, sizeof input);
        memcpy(input + 17, secret_first.m_bytes, 16);
        const u64 other = Sip_Hash_24(key_second, input, sizeof input);
        half[index] = one ^ other;
    }
    return Sip_Key{half[0], half[1]};
}

std::string Seal_Message(const Sip_Key& key, u64 from, u64 to, Seal_Stream stream, u64 counter, const void* data,
                         size_t size)
{
    std::string out(size + k_seal_size, '\0');
    u8* bytes = reinterpret_cast<u8*>(out.data());
    if (size > 0)
        memcpy(bytes, data, size);
    Put_Le64(bytes + size, counter);
    Put_Le64(bytes + size + 8, Tag(key, from, to, stream, counter, data, size));
    return out;
}

bool Open_Seal(const Sip_Key& key, u64 from, u64 to, Seal_Stream stream, const u8* data, size_t size, u64& counter,
               size_t& length)
{
    if (data == nullptr || size < k_seal_size)
        return false;
    const size_t message = size - k_seal_size;
    const u64 sealed_counter = Get_Le64(data + message);
    const u64 tag = Get_Le64(data + message + 8);
    if (!Tags_Equal(tag, Tag(key, from, to, stream, sealed_counter, data, message)))
        return false;
    counter = sealed_counter;
    length = message;
    return true;
}
