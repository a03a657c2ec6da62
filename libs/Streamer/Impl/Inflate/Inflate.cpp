// The block inflater: table-driven deflate decoding that copes with its output overtaking its input.
#include "Streamer/Inflate.h"

#include "Mem/Aligned_Alloc.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace JQZ_Streamer_Nov_2004 {

using namespace JQZ_ORVO;

namespace {

// A table entry is {u16 value, u8 bits, u8 kind}: kind 0 a symbol (value) whose code takes bits;
// Link a sub-table at value indexed by the next (kind & 0x3F) bits after the root bits; Empty no code.
constexpr u32 Kind_Link = 0x80u << 24;
// Link is tested before Empty: bits 24 to 29 of a link hold the sub-table width, so only bits 30
// and 31 tell the kinds apart.
constexpr u32 Kind_Empty = 0x40u << 24;

constexpr u32 Lit_Root_Bits = 10;
constexpr u32 Dist_Root_Bits = 8;
constexpr u32 Clen_Root_Bits = 7;
// Root plus the largest sub-tables a complete code can need (codes of at most 15 bits).
constexpr u32 Lit_Table_Size = 2560;
constexpr u32 Dist_Table_Size = 768;
constexpr u32 Clen_Table_Size = 128;

constexpr u32 Max_Bits = 15;
constexpr u32 Max_Symbols = 300;

// Room the fast loop keeps ahead of its output: the longest copy plus the overrun of 8-byte copies.
constexpr u32 Fast_Margin = 258 + 16;

// The largest destination: its length is reported as an s32.
constexpr u64 Max_Destination = 0x7FFFFFFFu;

thread_local u32 t_growths = 0;

// Indexed by symbol - 257 and added to the extra bits: symbol 266 gives index 9, base 13 and one
// extra bit, so length 13 or 14. The entries from index 29 on are 0, and a match of length 0 is
// skipped by both decoding loops.
constexpr u16 Length_Base[32] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0, 0};
constexpr u8 Length_Extra[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0, 0};
constexpr u16 Dist_Base[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                               49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                               2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr u8 Dist_Extra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                               7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};
// Code lengths arrive in this order; a block may stop early, and the symbols it leaves out keep
// length 0.
constexpr u8 Clen_Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const char Err_Dest_Null[] = "Destination buffer pointer is null!";
const char Err_Dest_Len_Null[] = "Destination buffer length pointer is null!";
const char Err_Dest_Len_Negative[] = "Negative destination buffer lengths are invalid!";
const char Err_Src_Len_Negative[] = "Invalid source data length (<0)!";
const char Err_Src_Null[] = "Source length is >0 but the source data pointer is null!";
const char Err_Src_Small[] = "Source length is too small (<8) to hold valid packed data!";
const char Err_Method[] = "Unknown compression method (only deflate/inflate is supported)!";
const char Err_Window[] = "Too big LZ77 window size!";
const char Err_Header_Check[] = "Header checksum error!";
const char Err_EOS[] = "Out of source data (EOS)!";
const char Err_Len_Nlen[] = "Invalid LEN/NLEN pair in uncompressed data!";
const char Err_Btype[] = "Invalid compressed block BTYPE!";
const char Err_Length_Code[] = "Invalid Huffman length code!";
const char Err_Distance_Code[] = "Invalid Huffman distance code!";
const char Err_Distance_Far[] = "Unable to refer outside the unpacked data boundary!";
const char Err_Clen_Tree[] = "Unable to build the Huffman tree for code lengths.";
const char Err_Repeat[] = "Invalid code to repeat (in dynamic Huffman construction)!";
const char Err_Too_Many[] = "Too many codes (in dynamic Huffman construction)!";
const char Err_Clen_Code[] = "Invalid Huffman code in code lengths!";
const char Err_Lit_Tree[] = "Unable to build the dynamic Huffman tree for lengths.";
const char Err_Dist_Tree[] = "Unable to build the dynamic Huffman tree for distances.";
const char Err_Overlap_Resize[] = "Unable to resize the destination buffer when it overlaps with the source data memory.";
const char Err_Out_Of_Memory[] = "Out of memory error!";
const char Err_Move_Source[] = "Error allocating a new source buffer (destination and source buffers overlap).";
const char Err_Checksum_Missing[] = "Out of data error (checksum missing)!";
const char Err_Adler[] = "Adler32 checksum error!";
const char Err_Dictionary[] = "Invalid dictionary Adler32 checksum!";

// Huffman codes are packed starting at their top bit, while the bit buffer is read from its
// lowest, so tables are indexed by the reversed code: 110 of length 3 becomes 011.
u32 Reverse_Bits(u32 code, u32 length) noexcept
{
    u32 r = 0;
    for (u32 i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Both sums are reduced only once per run of up to 5552 bytes, which keeps the slow modulo out of
// the byte loop. An empty output gives 1.
u32 Adler32(const u8* p, u32 length) noexcept
{
    u32 a = 1, b = 0;
    while (length > 0) {
        u32 n = length < 5552 ? length : 5552; // the most bytes before b can overflow
        length -= n;
        while (n >= 8) {
            a += p[0]; b += a; a += p[1]; b += a; a += p[2]; b += a; a += p[3]; b += a;
            a += p[4]; b += a; a += p[5]; b += a; a += p[6]; b += a; a += p[7]; b += a;
            p += 8;
            n -= 8;
        }
        while (n--) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

} // namespace

// The fixed tables are built once and only read afterwards; the other members are working memory
// for dynamic blocks and are overwritten by them. Two calls running at the same time must
// therefore not share one object.
struct Inflate_Tables {
    u32 fixed_lit[Lit_Table_Size];
    u32 fixed_dist[Dist_Table_Size];
    u32 lit[Lit_Table_Size];
    u32 dist[Dist_Table_Size];
    u32 clen[Clen_Table_Size];
    // Literal and distance lengths of one block together: at most 288 + 32 = 320.
    u8 lengths[320];
    // Scratch of Build_Table: the width of the sub-table below each root entry, 0 for none. Sized
    // for the widest root.
    u8 sub_bits[1u << Lit_Root_Bits];
};

namespace {

// Builds the decoding table of n code lengths. Fails on lengths above 15, on over-subscribed or
// incomplete codes (an alphabet of 0 or 1 symbols must use only 1-bit codes), on more than 300
// symbols and when the table has no room.
bool Build_Table(Inflate_Tables& t, const u8* lengths, u32 n, u32* table, u32 capacity, u32 root_bits) noexcept
{
    if (n > Max_Symbols)
        return false;
    u32 count[Max_Bits + 1] = {};
    u32 max_length = 0;
    for (u32 i = 0; i < n; ++i) {
        if (lengths[i] > Max_Bits)
            return false;
        ++count[lengths[i]];
        if (lengths[i] > max_length)
            max_length = lengths[i];
    }
    // Length 0 means an unused symbol; it must not take part in the code numbering below.
    count[0] = 0;
    if (n > 1) {
        // Counts the codes still free at each length. Lengths 1, 2, 2 take it from 1 to 1 and then
        // to 0, a complete code; lengths 1, 1, 1 take it to -1, over-subscribed. A rest above 0
        // means bit patterns without a symbol, which would leave table entries unset.
        s32 left = 1;
        for (u32 len = 1; len <= Max_Bits; ++len) {
            left = 2 * left - static_cast<s32>(count[len]);
            if (left < 0)
                return false;
        }
        if (left > 0)
            return false;
    } else if (count[1] != n) {
        return false;
    }

    // First code of each length, shorter codes first: lengths 2, 1, 3, 3 give 0 for length 1, 10
    // for length 2 and 110 for length 3, with the symbols of one length numbered in order.
    u32 next_code[Max_Bits + 2];
    u32 code = 0;
    for (u32 len = 1; len <= Max_Bits; ++len) {
        code = (code + count[len - 1]) << 1;
        next_code[len] = code;
    }

    const u32 root_size = 1u << root_bits;
    const u32 root_mask = root_size - 1;
    // A complete code writes every root entry, so only an alphabet of 0 or 1 symbols, which leaves
    // gaps, needs them marked first.
    if (n <= 1)
        for (u32 i = 0; i < root_size; ++i)
            table[i] = Kind_Empty;

    u32 used = root_size;
    if (max_length > root_bits) {
        // Size every sub-table by the longest code that shares its root prefix.
        std::memset(t.sub_bits, 0, root_size);
        u32 scan_code[Max_Bits + 2];
        std::memcpy(scan_code, next_code, sizeof(next_code));
        for (u32 s = 0; s < n; ++s) {
            const u32 len = lengths[s];
            if (len <= root_bits)
                continue;
            const u32 prefix = Reverse_Bits(scan_code[len]++, len) & root_mask;
            if (len - root_bits > t.sub_bits[prefix])
                t.sub_bits[prefix] = static_cast<u8>(len - root_bits);
        }
        for (u32 p = 0; p < root_size; ++p) {
            if (!t.sub_bits[p])
                continue;
            const u32 size = 1u << t.sub_bits[p];
            if (used + size > capacity)
                return false;
            // Layout of a link: sub-table width in bits 24 to 29, root width in bits 16 to 23,
            // start index in the low 16 bits. The first sub-table starts right after the root and
            // the others follow one behind the other.
            table[p] = Kind_Link | (static_cast<u32>(t.sub_bits[p]) << 24) | (root_bits << 16) | used;
            used += size;
        }
    }

    for (u32 s = 0; s < n; ++s) {
        const u32 len = lengths[s];
        if (!len)
            continue;
        const u32 rev = Reverse_Bits(next_code[len]++, len);
        if (len <= root_bits) {
            const u32 entry = (len << 16) | s;
            // The bits above a short code belong to what follows it, so each value they can take
            // gets the same entry: a 3-bit code fills 128 of 1024 root entries.
            for (u32 i = rev; i < root_size; i += 1u << len)
                table[i] = entry;
        } else {
            const u32 link = table[rev & root_mask];
            const u32 base = link & 0xFFFF;
            const u32 sub_size = 1u << ((link >> 24) & 0x3F);
            // Only the bits beyond the root are stored, because decoding counts the root bits
            // separately when it follows a link; a 12-bit code under a 10-bit root stores 2.
            const u32 entry = ((len - root_bits) << 16) | s;
            for (u32 i = rev >> root_bits; i < sub_size; i += 1u << (len - root_bits))
                table[base + i] = entry;
        }
    }
    return true;
}

// The state of one call.
class Inflater {
public:
    Inflater(Inflate_Tables& tables, const u8* source, u32 source_length, void** destination, u32 capacity,
             bool overlap) noexcept
        : m_t(tables), m_in(source), m_in_end(source + source_length), m_dest_ptr(destination),
          m_dst(static_cast<u8*>(*destination)), m_capacity(capacity), m_overlap(overlap)
    {
    }
    ~Inflater() { Aligned_Free(m_moved_heap); }

    const char* Run(u32& produced) noexcept;

private:
    // The first error wins, since reading on with zero bits after the end of the source can raise
    // others.
    void Set_Error(const char* text) noexcept
    {
        if (!m_error)
            m_error = text;
    }
    bool Watching() const noexcept { return m_overlap && !m_moved; }

    void Fill_Available(u32 want) noexcept
    {
        // Whole bytes go in, so m_cnt modulo 8 is what remains of the byte in progress. Near the
        // end of the source fewer bits than wanted may be left, and the caller has to compare
        // m_cnt.
        while (m_cnt < want && m_in < m_in_end) {
            m_bb |= static_cast<u64>(*m_in++) << m_cnt;
            m_cnt += 8;
        }
    }
    // n bits (at most 32), least significant first; missing bytes read as 0 and set EOS.
    u32 Get_Bits(u32 n) noexcept
    {
        Fill_Available(n);
        if (m_cnt < n) {
            Set_Error(Err_EOS);
            m_cnt = n; // the bits beyond the count are always 0
        }
        const u32 v = static_cast<u32>(m_bb & ((u64(1) << n) - 1));
        m_bb >>= n;
        m_cnt -= n;
        return v;
    }
    bool Decode(const u32* table, u32 root_bits, const char* invalid, u32& symbol) noexcept;
    void Drop_To_Byte() noexcept
    {
        const u32 k = m_cnt & 7;
        m_bb >>= k;
        m_cnt -= k;
    }
    // Whole bytes left: those already in the bit buffer, then those in memory.
    u32 Bytes_Left() const noexcept { return m_cnt / 8 + static_cast<u32>(m_in_end - m_in); }

    bool Make_Room(u32 n, u32 reach) noexcept;
    bool Move_Source_Aside() noexcept;

    void Decode_Blocks_Until_Final() noexcept;
    void Stored_Block() noexcept;
    bool Dynamic_Tables() noexcept;
    void Huffman_Block(const u32* lit, const u32* dist) noexcept;
    void Copy_Match(u32 length, u32 distance) noexcept
    {
        // Goes byte by byte, because a distance shorter than the length rereads bytes just
        // written: "ab" at distance 2 and length 5 gives "ababa".
        u8* d = m_dst + m_out;
        const u8* s = d - distance;
        for (u32 i = 0; i < length; ++i)
            d[i] = s[i];
        m_out += length;
    }

    Inflate_Tables& m_t;
    const u8* m_in;
    const u8* m_in_end;
    // The caller's pointer, updated at once on growth, so that it does not refer to the freed
    // buffer even when a later error ends the call.
    void** m_dest_ptr;
    u8* m_dst;
    u32 m_out = 0;
    u32 m_capacity;
    bool m_overlap;
    bool m_moved = false;
    u8* m_moved_heap = nullptr;
    // Bits taken from the source but not used yet, the next one lowest. Those at m_cnt and above
    // are 0, so that Fill_Available can OR new bytes in.
    u64 m_bb = 0;
    u32 m_cnt = 0;
    const char* m_error = nullptr;
    alignas(16) u8 m_inline[16];
};

// Looks up one symbol and consumes exactly its code. Near the end of the source the lookup runs on
// zero padding, and only the comparison of need with m_cnt tells whether the code was really
// there. If it was not, the call sets the EOS error yet still returns true, so callers must test
// m_error before they rely on the symbol.
bool Inflater::Decode(const u32* table, u32 root_bits, const char* invalid, u32& symbol) noexcept
{
    Fill_Available(Max_Bits);
    u32 e = table[m_bb & ((1u << root_bits) - 1)];
    u32 need;
    if (e & Kind_Link) {
        const u32 sub_bits = (e >> 24) & 0x3F;
        e = table[(e & 0xFFFF) + ((m_bb >> root_bits) & ((1u << sub_bits) - 1))];
        need = root_bits + ((e >> 16) & 0xFF);
    } else {
        need = (e >> 16) & 0xFF;
    }
    if (e & Kind_Empty) {
        Set_Error(invalid);
        return false;
    }
    if (m_cnt < need) {
        Set_Error(Err_EOS);
        m_cnt = need;
    }
    m_bb >>= need;
    m_cnt -= need;
    symbol = e & 0xFFFF;
    return true;
}

// Copies only the bytes not read yet; bits already in m_bb stay there. Up to 16 bytes go into
// m_inline without an allocation. Afterwards m_moved turns Watching off, so the move happens at
// most once per call.
bool Inflater::Move_Source_Aside() noexcept
{
    const u32 left = static_cast<u32>(m_in_end - m_in);
    u8* to = m_inline;
    if (left > sizeof(m_inline)) {
        m_moved_heap = static_cast<u8*>(Aligned_Alloc(left));
        if (!m_moved_heap) {
            Set_Error(Err_Move_Source);
            return false;
        }
        to = m_moved_heap;
    }
    std::memcpy(to, m_in, left);
    m_in = to;
    m_in_end = to + left;
    m_moved = true;
    return true;
}

// Makes room for n more output bytes; reach is how far past the output position the write goes
// before the next source byte is read (n for decoded data, less for stored bytes read as written).
bool Inflater::Make_Room(u32 n, u32 reach) noexcept
{
    if (m_capacity - m_out < n) {
        // Growing frees the old buffer, and here that memory also holds the source.
        if (m_overlap) {
            Set_Error(Err_Overlap_Resize);
            return false;
        }
        // At least double: growing by a fixed step copies the output again and again, which is
        // quadratic when a small source unpacks to a large output. The guess from the source left
        // keeps a single growth enough for typical data.
        const u64 left = static_cast<u64>(m_in_end - m_in);
        const u64 needed = u64(m_out) + n + 16;
        // Example: a full buffer of 1000 bytes, 1 more wanted, 400 source bytes left. needed is
        // 1017, the guess is 400 + 200 + 1017 = 1617, and doubling wins with 2000.
        const u64 wanted = std::max(left + left / 2 + needed, 2 * u64(m_capacity));
        u64 size = std::min<u64>(wanted, Max_Destination);
        u8* grown = needed <= size ? static_cast<u8*>(Aligned_Alloc(static_cast<std::size_t>(size))) : nullptr;
        if (!grown && needed < size) {
            size = needed; // the address space may have no room for the doubled size
            grown = static_cast<u8*>(Aligned_Alloc(static_cast<std::size_t>(size)));
        }
        if (!grown) {
            Set_Error(Err_Out_Of_Memory);
            return false;
        }
        ++t_growths;
        if (m_out)
            std::memcpy(grown, m_dst, m_out);
        // This frees the caller's buffer too, so a destination passed in must come from
        // Aligned_Alloc.
        Aligned_Free(m_dst);
        m_dst = grown;
        *m_dest_ptr = grown;
        m_capacity = static_cast<u32>(size);
    }
    // In place, output may fill space whose source has been read, but must not pass m_in. Every
    // write outside the fast loop comes through here first; the fast loop has its own limit.
    if (Watching() && m_in < m_in_end && m_dst + m_out + reach > m_in)
        return Move_Source_Aside();
    return true;
}

void Inflater::Stored_Block() noexcept
{
    Drop_To_Byte();
    const u32 len = Get_Bits(16);
    const u32 nlen = Get_Bits(16);
    if (m_error)
        return;
    if ((len ^ 0xFFFF) != nlen) {
        Set_Error(Err_Len_Nlen);
        return;
    }
    if (!len)
        return;
    // Bytes already in the bit buffer are written first. With 3 of 100 there, reach is 4: after
    // those 3, each further byte is read before it is written, so the distance to m_in no longer
    // shrinks.
    const u32 from_bits = m_cnt / 8 < len ? m_cnt / 8 : len;
    if (!Make_Room(len, from_bits < len ? from_bits + 1 : len))
        return;
    u8* d = m_dst + m_out;
    for (u32 i = 0; i < from_bits; ++i) {
        *d++ = static_cast<u8>(m_bb);
        m_bb >>= 8;
        m_cnt -= 8;
    }
    u32 rest = len - from_bits;
    const u32 available = static_cast<u32>(m_in_end - m_in);
    if (rest > available) {
        Set_Error(Err_EOS);
        rest = available;
    }
    std::memmove(d, m_in, rest); // the output trails the input here, so a forward move is safe
    m_in += rest;
    m_out += from_bits + rest;
}

bool Inflater::Dynamic_Tables() noexcept
{
    const u32 hlit = Get_Bits(5) + 257;
    const u32 hdist = Get_Bits(5) + 1;
    const u32 hclen = Get_Bits(4) + 4;
    u8 clen[19] = {};
    for (u32 i = 0; i < hclen; ++i)
        clen[Clen_Order[i]] = static_cast<u8>(Get_Bits(3));
    if (m_error)
        return false;
    if (!Build_Table(m_t, clen, 19, m_t.clen, Clen_Table_Size, Clen_Root_Bits)) {
        Set_Error(Err_Clen_Tree);
        return false;
    }
    // Both alphabets are coded as one sequence, so a repeat may run from the literal lengths into
    // the distance lengths.
    const u32 total = hlit + hdist;
    u8* lengths = m_t.lengths;
    u32 n = 0;
    s32 previous = -1;
    while (n < total) {
        u32 sym;
        if (!Decode(m_t.clen, Clen_Root_Bits, Err_Clen_Code, sym))
            return false;
        if (sym < 16) {
            lengths[n++] = static_cast<u8>(sym);
            previous = static_cast<s32>(sym);
            continue;
        }
        u32 repeat;
        u8 value = 0;
        if (sym == 16) {
            if (previous < 0) {
                Set_Error(Err_Repeat);
                return false;
            }
            // Symbol 16 repeats the last length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
            // 11 to 138.
            repeat = 3 + Get_Bits(2);
            value = static_cast<u8>(previous);
        } else if (sym == 17) {
            repeat = 3 + Get_Bits(3);
            previous = 0;
        } else {
            repeat = 11 + Get_Bits(7);
            previous = 0;
        }
        if (n + repeat > total) {
            Set_Error(Err_Too_Many);
            return false;
        }
        std::memset(lengths + n, value, repeat);
        n += repeat;
        if (m_error)
            return false;
    }
    // A plain length decoded past the end of the source only set the error; it is caught here
    // before tables are built from padding.
    if (m_error)
        return false;
    if (!Build_Table(m_t, lengths, hlit, m_t.lit, Lit_Table_Size, Lit_Root_Bits)) {
        Set_Error(Err_Lit_Tree);
        return false;
    }
    if (!Build_Table(m_t, lengths + hlit, hdist, m_t.dist, Dist_Table_Size, Dist_Root_Bits)) {
        Set_Error(Err_Dist_Tree);
        return false;
    }
    return true;
}

// Decodes symbols up to 256, the end of the block. Each round runs the fast loop for as long as
// its limits allow, then does one slow symbol; that step grows the output or moves the source when
// needed, after which the fast loop can take over again. The fast loop keeps m_in, m_bb, m_cnt and
// m_out in locals and writes them back before the slow step reads them.
void Inflater::Huffman_Block(const u32* lit, const u32* dist) noexcept
{
    constexpr u32 lit_mask = (1u << Lit_Root_Bits) - 1;
    constexpr u32 dist_mask = (1u << Dist_Root_Bits) - 1;
    for (;;) {
        // Fast loop: enough output room, enough input for whole-word reads, and (in place) the
        // output far enough behind the input; then no per-byte checks are needed.
        if (m_capacity >= Fast_Margin && m_in_end - m_in >= 8) {
            u32 out_limit = m_capacity - Fast_Margin;
            if (Watching()) {
                // Stops the output Fast_Margin bytes short of where the source stands now. m_in
                // only moves forward, so the limit stays valid for the whole loop; a source too
                // near gives 0 and leaves the work to the slow step.
                const s64 gap = static_cast<s64>(m_in - m_dst) - Fast_Margin;
                out_limit = gap < 0 ? 0 : (static_cast<u64>(gap) < out_limit ? static_cast<u32>(gap) : out_limit);
            }
            const u8* in = m_in;
            const u8* const in_limit = m_in_end - 8;
            u64 bb = m_bb;
            u32 cnt = m_cnt;
            u8* const dst = m_dst;
            u8* op = dst + m_out;
            u8* const op_limit = dst + out_limit;
            bool block_end = false;
            while (op < op_limit && in <= in_limit) {
                u64 v;
                std::memcpy(&v, in, 8);
                bb |= v << cnt;
                // Takes as many whole bytes as fit: with 10 bits present, 6 bytes more make 58. At
                // least 56 bits are then there, enough for the longest match, 15 + 5 + 15 + 13 =
                // 48, so one refill serves a whole match.
                const u32 adv = (63 - cnt) >> 3;
                in += adv;
                cnt += adv << 3;
                // The OR also brought in bits of bytes not counted; Fill_Available needs them to
                // be 0.
                bb &= (u64(1) << cnt) - 1;

                u32 e = lit[bb & lit_mask];
                if (e & Kind_Link) {
                    bb >>= Lit_Root_Bits;
                    cnt -= Lit_Root_Bits;
                    e = lit[(e & 0xFFFF) + (bb & ((1u << ((e >> 24) & 0x3F)) - 1))];
                }
                if (e & Kind_Empty) {
                    Set_Error(Err_Length_Code);
                    break;
                }
                u32 bits = (e >> 16) & 0xFF;
                bb >>= bits;
                cnt -= bits;
                u32 sym = e & 0xFFFF;
                if (sym < 256) {
                    *op++ = static_cast<u8>(sym);
                    // A second literal costs no refill when its code is already in the buffer.
                    if (cnt >= Max_Bits) {
                        e = lit[bb & lit_mask];
                        // A link, a gap, a match or the block end is left for the next round,
                        // since none of its bits has been consumed yet.
                        if (!(e & (Kind_Link | Kind_Empty)) && (e & 0xFFFF) < 256) {
                            bits = (e >> 16) & 0xFF;
                            bb >>= bits;
                            cnt -= bits;
                            *op++ = static_cast<u8>(e);
                        }
                    }
                    continue;
                }
                if (sym == 256) {
                    block_end = true;
                    break;
                }
                sym -= 257;
                const u32 lx = Length_Extra[sym];
                const u32 length = Length_Base[sym] + static_cast<u32>(bb & ((1u << lx) - 1));
                bb >>= lx;
                cnt -= lx;
                e = dist[bb & dist_mask];
                if (e & Kind_Link) {
                    bb >>= Dist_Root_Bits;
                    cnt -= Dist_Root_Bits;
                    e = dist[(e & 0xFFFF) + (bb & ((1u << ((e >> 24) & 0x3F)) - 1))];
                }
                if (e & Kind_Empty) {
                    Set_Error(Err_Distance_Code);
                    break;
                }
                bits = (e >> 16) & 0xFF;
                bb >>= bits;
                cnt -= bits;
                const u32 dsym = e & 0xFFFF;
                const u32 dx = Dist_Extra[dsym];
                const u32 distance = Dist_Base[dsym] + static_cast<u32>(bb & ((1u << dx) - 1));
                bb >>= dx;
                cnt -= dx;
                if (distance > static_cast<u32>(op - dst)) {
                    Set_Error(Err_Distance_Far);
                    break;
                }
                if (!length || !distance)
                    continue;
                const u8* s = op - distance;
                if (distance >= 8) {
                    // At distance 8 or more each 8-byte read ends before its write begins. The
                    // last copy may pass the end, by 6 bytes for length 10; Fast_Margin allows for
                    // it and op does not count those bytes.
                    for (u32 i = 0; i < length; i += 8)
                        std::memcpy(op + i, s + i, 8);
                } else if (distance == 1) {
                    std::memset(op, *s, length);
                } else {
                    for (u32 i = 0; i < length; ++i)
                        op[i] = s[i];
                }
                op += length;
            }
            m_in = in;
            m_bb = bb;
            m_cnt = cnt;
            m_out = static_cast<u32>(op - dst);
            if (block_end || m_error)
                return;
        }

        // Slow step: one symbol with every check, bit-exact about the end of the source.
        u32 sym;
        if (!Decode(lit, Lit_Root_Bits, Err_Length_Code, sym))
            return;
        if (sym < 256) {
            if (m_error || !Make_Room(1, 1))
                return;
            m_dst[m_out++] = static_cast<u8>(sym);
            continue;
        }
        if (sym == 256)
            return;
        sym -= 257;
        const u32 length = Length_Base[sym] + Get_Bits(Length_Extra[sym]);
        u32 dsym;
        if (!Decode(dist, Dist_Root_Bits, Err_Distance_Code, dsym))
            return;
        const u32 distance = Dist_Base[dsym] + Get_Bits(Dist_Extra[dsym]);
        if (m_error)
            return;
        if (distance > m_out) {
            Set_Error(Err_Distance_Far);
            return;
        }
        if (!length || !distance)
            continue;
        // Growth can replace m_dst, so Copy_Match works out its addresses afterwards.
        if (!Make_Room(length, length))
            return;
        Copy_Match(length, distance);
    }
}

// Leaves the reader right behind the final block, not at a byte boundary, which lets Run call it a
// second time for a stream with a dictionary.
void Inflater::Decode_Blocks_Until_Final() noexcept
{
    for (;;) {
        const u32 final_block = Get_Bits(1);
        const u32 type = Get_Bits(2);
        if (m_error)
            return;
        switch (type) {
        case 0:
            Stored_Block();
            break;
        case 1:
            Huffman_Block(m_t.fixed_lit, m_t.fixed_dist);
            break;
        case 2:
            if (Dynamic_Tables())
                Huffman_Block(m_t.lit, m_t.dist);
            break;
        default:
            Set_Error(Err_Btype);
            break;
        }
        if (m_error || final_block)
            return;
    }
}

const char* Inflater::Run(u32& produced) noexcept
{
    const u32 cmf = Get_Bits(8);
    const u32 flg = Get_Bits(8);
    if ((cmf & 0x0F) != 8)
        return Err_Method;
    if (cmf & 0x80)
        return Err_Window;
    // The two header bytes, taken as one big-endian number, must divide by 31: 0x78 0x9C is 30876
    // = 31 * 996.
    if ((cmf * 256 + flg) % 31 != 0)
        return Err_Header_Check;

    u32 dictionary_length = 0;
    if (flg & 0x20) {
        // A preset dictionary: the blocks up to the first final one are the dictionary; nothing
        // has entered the checksum yet, so only an id of 1 can match.
        u32 id = 0;
        for (int i = 0; i < 4; ++i)
            id = (id << 8) | Get_Bits(8);
        Decode_Blocks_Until_Final();
        if (m_error)
            return m_error;
        if (id != 1)
            return Err_Dictionary;
        dictionary_length = m_out;
    }
    Decode_Blocks_Until_Final();
    if (m_error)
        return m_error;

    Drop_To_Byte();
    if (Bytes_Left() < 4)
        return Err_Checksum_Missing;
    u32 stored = 0;
    for (int i = 0; i < 4; ++i)
        stored = (stored << 8) | Get_Bits(8);
    if (dictionary_length) {
        // The dictionary sat at the front of the output so that distances could reach into it; now
        // it is cut off, and the checksum covers the rest alone.
        std::memmove(m_dst, m_dst + dictionary_length, m_out - dictionary_length);
        m_out -= dictionary_length;
    }
    if (Adler32(m_dst, m_out) != stored)
        return Err_Adler;
    produced = m_out;
    return nullptr;
}

} // namespace

Inflate_Tables* Create_Inflate_Tables()
{
    void* block = Aligned_Alloc(sizeof(Inflate_Tables));
    if (!block)
        return nullptr;
    Inflate_Tables* t = new (block) Inflate_Tables;
    u8 lengths[288];
    for (u32 i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    // The result is not tested because both fixed codes are complete and short: at most 9 bits
    // under a 10-bit root and 5 under 8, so no sub-tables are needed.
    Build_Table(*t, lengths, 288, t->fixed_lit, Lit_Table_Size, Lit_Root_Bits);
    for (u32 i = 0; i < 32; ++i)
        lengths[i] = 5;
    Build_Table(*t, lengths, 32, t->fixed_dist, Dist_Table_Size, Dist_Root_Bits);
    return t;
}

void Free_Inflate_Tables(Inflate_Tables* tables)
{
    Aligned_Free(tables);
}

const char* Inflate_Block(const void* source, s32 source_length, void** destination, s32* destination_length,
                          Inflate_Tables* tables)
{
    // Every error leaves the length at 0, so a caller that ignores the text reads no output.
    if (!destination) {
        if (destination_length)
            *destination_length = 0;
        return Err_Dest_Null;
    }
    if (!destination_length)
        return Err_Dest_Len_Null;
    const s32 given = *destination_length;
    *destination_length = 0;
    if (given < 0)
        return Err_Dest_Len_Negative;
    if (source_length < 0)
        return Err_Src_Len_Negative;
    if (!source || source_length == 0)
        return source_length == 0 ? nullptr : Err_Src_Null;
    // Run also relies on this to read its header without testing for the end.
    if (source_length < 8)
        return Err_Src_Small;

    const u32 capacity = static_cast<u32>(given);
    const u8* src = static_cast<const u8*>(source);
    const u8* dst = static_cast<const u8*>(*destination);
    // Two ranges overlap when each begins before the other ends; a source at 60 to 100 inside a
    // destination of 0 to 100 is the in-place case.
    const bool overlap = dst && src < dst + capacity && dst < src + source_length;

    Inflate_Tables* own = nullptr;
    if (!tables) {
        own = Create_Inflate_Tables();
        if (!own)
            return Err_Out_Of_Memory;
        tables = own;
    }
    u32 produced = 0;
    const char* error;
    {
        Inflater inflater(*tables, src, static_cast<u32>(source_length), destination, capacity, overlap);
        error = inflater.Run(produced);
    }
    Free_Inflate_Tables(own);
    // Even after an error *destination may be a new, grown buffer, which belongs to the caller.
    if (!error)
        *destination_length = static_cast<s32>(produced);
    return error;
}

u32 Inflate_Destination_Growths()
{
    // The count is per thread and not reset, so the difference of two readings on one thread gives
    // the growths between them.
    return t_growths;
}

} // namespace JQZ_Streamer_Nov_2004
