// Tests of the block inflater: every error text, zlib streams of every level, the in-place case.
#include "Streamer/Inflate.h"

#include "Mem/Aligned_Alloc.h"
#include "Mixed_Data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

using namespace JQZ_Streamer_Nov_2004;
using Stream_Test::Mixed_Data;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Writes deflate bits least significant first; Huffman codes go most significant bit first.
class Bit_Writer {
public:
    // Bit i of value goes to the next free position of the last byte, from bit 0 upwards, and a
    // zero byte is appended when the last one is full. Bits(1, 1) and then Bits(2, 2) on an empty
    // writer give binary 101, 0x05.
    void Bits(u32 value, u32 count)
    {
        for (u32 i = 0; i < count; ++i) {
            if (m_used == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<u8>(((value >> i) & 1) << m_used);
            m_used = (m_used + 1) & 7;
        }
    }
    // Sends the code through Bits one bit at a time from its top bit: Code(1, 7) writes six zero
    // bits and then a one.
    void Code(u32 code, u32 length)
    {
        for (u32 i = length; i-- > 0;)
            Bits((code >> i) & 1, 1);
    }
    void Align() { m_used = 0; }
    void Byte(u8 b)
    {
        Align();
        m_bytes.push_back(b);
    }
    void Adler(const std::string& data)
    {
        // adler32 with a null pointer returns the start value 1. The sum goes out highest byte
        // first, as a zlib trailer requires.
        const uLong a = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                                static_cast<uInt>(data.size()));
        for (int s = 24; s >= 0; s -= 8)
            Byte(static_cast<u8>(a >> s));
    }
    std::vector<u8> m_bytes;

private:
    u32 m_used = 0;
};

// Canonical codes of RFC 1951 for a list of lengths.
std::vector<u32> Canonical_Codes(const std::vector<u8>& lengths)
{
    u32 count[16] = {}, next[16] = {};
    for (u8 l : lengths)
        ++count[l];
    // Length 0 means an unused symbol; counting those would shift the first code of each length.
    count[0] = 0;
    u32 code = 0;
    // The first code of length b follows the last one of length b - 1, with a zero bit added.
    // Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for one, two and three bits, and so the
    // codes 10, 0, 110 and 111.
    for (u32 b = 1; b < 16; ++b) {
        code = (code + count[b - 1]) << 1;
        next[b] = code;
    }
    std::vector<u32> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

// A dynamic block header whose code-length code gives symbols 0-15 four bits each.
void Write_Dynamic_Header(Bit_Writer& w, const std::vector<u8>& lit, const std::vector<u8>& dist)
{
    // The format stores these counts less their minimum: 257 literal/length symbols, 1 distance
    // symbol and 4 code-length symbols. A shorter list would wrap round to a wrong count.
    w.Bits(static_cast<u32>(lit.size()) - 257, 5);
    w.Bits(static_cast<u32>(dist.size()) - 1, 5);
    w.Bits(19 - 4, 4);
    static const u8 order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // Sixteen codes of 4 bits fill the code space exactly. Symbols 16 to 18 get length 0, so each
    // length is spelled out without repeat codes, and no length may exceed 15.
    for (u8 sym : order)
        w.Bits(sym < 16 ? 4 : 0, 3);
    for (u8 l : lit)
        w.Code(l, 4); // with all sixteen codes of 4 bits, symbol n has code n
    for (u8 l : dist)
        w.Code(l, 4);
}

// The first byte, 0x78, means deflate with a 32 KB window. The second is raised until both, read
// as a big-endian number, divide by 31: 0x7800 leaves 30, so the plain header is 78 01, while
// 0x7820 already divides.
std::vector<u8> Zlib_Header(bool dictionary = false)
{
    u8 flg = dictionary ? 0x20 : 0;
    while ((0x78 * 256 + flg) % 31)
        ++flg;
    return {0x78, flg};
}

struct Result {
    const char* error;
    s32 length;
    std::vector<u8> output;
    bool moved = false; // in place only: the inflater handed back another buffer
};

Result Inflate(const std::vector<u8>& source, s32 capacity = 4096, Inflate_Tables* tables = nullptr)
{
    // At least one byte is requested, even for capacity 0. The inflater may replace dest by a
    // larger buffer, so the copy and the free below use dest as it is after the call.
    void* dest = JQZ_ORVO::Aligned_Alloc(capacity > 0 ? capacity : 1);
    s32 length = capacity;
    const char* error = Inflate_Block(source.data(), static_cast<s32>(source.size()), &dest, &length, tables);
    Result r{error, length, {}};
    if (!error)
        r.output.assign(static_cast<u8*>(dest), static_cast<u8*>(dest) + length);
    JQZ_ORVO::Aligned_Free(dest);
    return r;
}

// As the streamer does it: the packed bytes are the last bytes of the capacity-byte buffer that receives
// the output. The buffer is filled first so that stale bytes cannot pass for output.
Result Inflate_In_Place(const std::vector<u8>& packed, s32 capacity, Inflate_Tables* tables = nullptr)
{
    void* buffer = JQZ_ORVO::Aligned_Alloc(capacity);
    u8* bytes = static_cast<u8*>(buffer);
    std::memset(bytes, 0xEE, capacity);
    // Needs packed.size() <= capacity, or source would lie before the buffer. With capacity 100
    // and 20 packed bytes, the input is at offsets 80 to 99 and is overwritten once the output
    // gets there.
    u8* source = bytes + capacity - packed.size();
    std::memcpy(source, packed.data(), packed.size());
    s32 length = capacity;
    const char* error = Inflate_Block(source, static_cast<s32>(packed.size()), &buffer, &length, tables);
    Result r{error, length, {}, buffer != bytes};
    if (!error)
        r.output.assign(static_cast<u8*>(buffer), static_cast<u8*>(buffer) + length);
    JQZ_ORVO::Aligned_Free(buffer);
    return r;
}

std::string Text(const Result& r) { return r.error ? r.error : "(success)"; }

std::vector<u8> Compress(const std::vector<u8>& data, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<u8> out(size);
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level));
    out.resize(size);
    return out;
}

} // namespace

// The text shows which check wins when the arguments break several rules. An error also sets the
// length to 0, so len is set again where a later call needs another value.
TEST(Inflate_Block_Test, Argument_Checks_Come_First_In_Their_Order)
{
    const u8 src[16] = {};
    void* dest = nullptr;
    s32 len = 10;
    EXPECT_STREQ("Destination buffer pointer is null!", Inflate_Block(src, 16, nullptr, &len, nullptr));
    EXPECT_STREQ("Destination buffer length pointer is null!", Inflate_Block(src, 16, &dest, nullptr, nullptr));
    len = -1;
    EXPECT_STREQ("Negative destination buffer lengths are invalid!", Inflate_Block(src, -1, &dest, &len, nullptr));
    len = 10;
    EXPECT_STREQ("Invalid source data length (<0)!", Inflate_Block(src, -1, &dest, &len, nullptr));
    EXPECT_STREQ("Source length is >0 but the source data pointer is null!",
                 Inflate_Block(nullptr, 5, &dest, &len, nullptr));
    EXPECT_EQ(0, len);
    len = 10;
    // An empty source is a success with no output, even with a null destination; the 8-byte
    // minimum applies from 1 byte up.
    EXPECT_EQ(nullptr, Inflate_Block(src, 0, &dest, &len, nullptr));
    EXPECT_EQ(0, len);
    len = 10;
    EXPECT_STREQ("Source length is too small (<8) to hold valid packed data!",
                 Inflate_Block(src, 7, &dest, &len, nullptr));
}

TEST(Inflate_Block_Test, Smallest_Valid_Streams)
{
    // A stored block of 0 bytes, then the checksum of nothing.
    const Result stored = Inflate({0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(nullptr, stored.error) << Text(stored);
    EXPECT_EQ(0, stored.length);
    // The 8-byte stream of an empty final fixed block; bytes after the trailer are ignored.
    const Result fixed = Inflate({0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xAB, 0xCD});
    // In 03 00 the low three bits are the final flag and type 1, and the next seven zero bits are
    // the end-of-block code. The trailer 00 00 00 01 is the Adler-32 of no data.
    EXPECT_EQ(nullptr, fixed.error) << Text(fixed);
    EXPECT_EQ(0, fixed.length);
}

namespace {

// make is a function, so a stream is built when its test runs. name becomes part of the gtest
// name, so it must be unique and made of letters, digits and underscores.
struct Damaged_Case {
    const char* name;
    std::vector<u8> (*make)();
    const char* error;
};

// A writer holding a zlib header and the first bits of a final block of type btype.
Bit_Writer Final_Block(u32 btype)
{
    Bit_Writer w;
    w.m_bytes = Zlib_Header();
    w.Bits(1, 1);
    w.Bits(btype, 2);
    return w;
}

// The stream written so far with zero bytes after it, so that the damage, not the end of data, stops it.
std::vector<u8> Padded(Bit_Writer& w)
{
    for (int i = 0; i < 6; ++i)
        w.Byte(0);
    return w.m_bytes;
}

// The low half of the first byte is the method, 9 instead of 8. 0x799C does not divide by 31
// either, so the expected text needs the method tested before the header check.
std::vector<u8> Bad_Method() { return {0x79, 0x9C, 0, 0, 0, 0, 0, 0}; }
// The high half 8 asks for a window of 2^(8+8) = 64 KB, above the 32 KB limit. The header check is
// off here too, so the window has to be tested first.
std::vector<u8> Big_Window() { return {0x88, 0x00, 0, 0, 0, 0, 0, 0}; }
// 0x789C divides by 31, so 0x789D leaves 1, while method and window stay valid.
std::vector<u8> Bad_Header_Check() { return {0x78, 0x9D, 0x03, 0, 0, 0, 0, 1}; }

std::vector<u8> Truncated_Data()
{
    std::vector<u8> s = Compress(Mixed_Data(2000, 7), 6);
    s.resize(s.size() / 2);
    return s;
}

std::vector<u8> Bad_Len_Nlen()
{
    Bit_Writer w = Final_Block(0); // stored: LEN 5, NLEN 0 instead of its complement
    // Byte skips the rest of the type byte, as a stored block requires. The matching NLEN for 5
    // would be 0xFFFA, sent as FA FF.
    for (u8 b : {0x05, 0x00, 0x00, 0x00})
        w.Byte(b);
    for (const char* p = "abcde"; *p; ++p)
        w.Byte(static_cast<u8>(*p));
    return Padded(w);
}

std::vector<u8> Btype_3()
{
    Bit_Writer w = Final_Block(3);
    return Padded(w);
}

std::vector<u8> Distance_Too_Far()
{
    Bit_Writer w = Final_Block(1);
    w.Code(0x01, 7); // length symbol 257 (fixed code 0000001)
    w.Code(0, 5);    // distance 1, with no output yet
    return Padded(w);
}

std::vector<u8> Lengths_With(u32 lit_count, u32 eight_bit)
{
    // eight_bit codes of 8 bits, the rest of lit_count of 9 bits: complete when the counts fit.
    std::vector<u8> lit(lit_count, 9);
    for (u32 i = 0; i < eight_bit; ++i)
        lit[i] = 8;
    return lit;
}

std::vector<u8> Invalid_Distance_Code()
{
    Bit_Writer w = Final_Block(2);
    const std::vector<u8> lit = Lengths_With(258, 254); // 254/256 + 4/512 = 1
    const std::vector<u8> dist = {1};                   // one symbol of one bit: code 1 is empty
    Write_Dynamic_Header(w, lit, dist);
    const std::vector<u32> codes = Canonical_Codes(lit);
    w.Code(codes[257], lit[257]);
    // The lone distance symbol has code 0, so a 1 bit matches nothing. The one-symbol table itself
    // must be accepted for this error to be reached.
    w.Bits(1, 1);
    return Padded(w);
}

std::vector<u8> Incomplete_Code_Length_Code()
{
    Bit_Writer w = Final_Block(2);
    w.Bits(0, 5);
    w.Bits(0, 5);
    w.Bits(19 - 4, 4);
    // Index 3 is symbol 0 in sending order. One code of 2 bits covers a quarter of the code space,
    // so the tree is incomplete.
    for (int i = 0; i < 19; ++i)
        w.Bits(i == 3 ? 2 : 0, 3); // a single code of 2 bits
    return Padded(w);
}

// A dynamic header whose code-length code also has 16, 17 and 18 (lengths 4 and 5).
void Write_Repeat_Capable_Header(Bit_Writer& w, u32 hlit, u32 hdist)
{
    w.Bits(hlit - 257, 5);
    w.Bits(hdist - 1, 5);
    w.Bits(19 - 4, 4);
    static const u8 order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // Symbols 0-12 get 4 bits (13/16), 13-15 and 16-18 get 5 bits (6/32): complete.
    for (u8 sym : order)
        w.Bits(sym <= 12 ? 4 : 5, 3);
}

std::vector<u8> Clen_Symbol_Codes_Lengths()
{
    std::vector<u8> l(19);
    for (u32 s = 0; s < 19; ++s)
        l[s] = s <= 12 ? 4 : 5;
    return l;
}

std::vector<u8> Repeat_Without_Previous()
{
    Bit_Writer w = Final_Block(2);
    Write_Repeat_Capable_Header(w, 257, 1);
    const std::vector<u8> l = Clen_Symbol_Codes_Lengths();
    const std::vector<u32> c = Canonical_Codes(l);
    // Symbol 16 repeats the previous length 3 to 6 times, with the count in the next two bits; as
    // the first symbol it has nothing to repeat.
    w.Code(c[16], l[16]);
    w.Bits(0, 2);
    return Padded(w);
}

std::vector<u8> Too_Many_Lengths()
{
    Bit_Writer w = Final_Block(2);
    Write_Repeat_Capable_Header(w, 257, 1);
    const std::vector<u8> l = Clen_Symbol_Codes_Lengths();
    const std::vector<u32> c = Canonical_Codes(l);
    for (int i = 0; i < 2; ++i) { // 2 x 138 zeros > 258 lengths
        // Symbol 18 writes 11 zeros plus its 7-bit value, here 11 + 127 = 138. Two of them make
        // 276, past the 257 + 1 lengths announced.
        w.Code(c[18], l[18]);
        w.Bits(127, 7);
    }
    return Padded(w);
}

std::vector<u8> Incomplete_Literal_Code()
{
    Bit_Writer w = Final_Block(2);
    // No literal symbol has a code, while the two 1-bit distance codes are complete, so the fault
    // lies in the literal tree alone.
    Write_Dynamic_Header(w, std::vector<u8>(257, 0), {1, 1});
    return Padded(w);
}

std::vector<u8> Lone_Distance_Code()
{
    Bit_Writer w = Final_Block(2);
    // The literal code is complete: 255/256 + 2/512 = 1. Unlike the one-symbol list of
    // Invalid_Distance_Code, a list of two symbols with one unused is refused.
    Write_Dynamic_Header(w, Lengths_With(257, 255), {1, 0}); // two symbols, one used: incomplete
    return Padded(w);
}

std::vector<u8> Checksum_Missing()
{
    std::vector<u8> s = Compress(std::vector<u8>(300, 'x'), 9);
    s.resize(s.size() - 1);
    return s;
}

std::vector<u8> Checksum_Wrong()
{
    std::vector<u8> s = Compress(Mixed_Data(500, 3), 9);
    // Changes one bit of the stored checksum, so the data unpacks whole and the final comparison
    // is what fails.
    s.back() ^= 0x40;
    return s;
}

std::vector<u8> Dictionary(u32 id)
{
    Bit_Writer w;
    w.m_bytes = Zlib_Header(true);
    for (int s = 24; s >= 0; s -= 8)
        w.Byte(static_cast<u8>(id >> s));
    // Two stored blocks, both marked final, follow the id: the dictionary text, then the data.
    // Each has LEN 4 and NLEN 0xFFFB, low byte first.
    for (const char* part : {"dict", "data"}) {
        w.Byte(0x01);
        w.Byte(4);
        w.Byte(0);
        w.Byte(0xFB);
        w.Byte(0xFF);
        for (const char* p = part; *p; ++p)
            w.Byte(static_cast<u8>(*p));
    }
    // The checksum covers the data and leaves the dictionary out.
    w.Adler("data");
    return w.m_bytes;
}

std::vector<u8> Wrong_Dictionary() { return Dictionary(0x12345678); }

const Damaged_Case g_damaged[] = {
    {"method", Bad_Method, "Unknown compression method (only deflate/inflate is supported)!"},
    {"window", Big_Window, "Too big LZ77 window size!"},
    {"header_check", Bad_Header_Check, "Header checksum error!"},
    {"truncated", Truncated_Data, "Out of source data (EOS)!"},
    {"len_nlen", Bad_Len_Nlen, "Invalid LEN/NLEN pair in uncompressed data!"},
    {"btype", Btype_3, "Invalid compressed block BTYPE!"},
    {"distance_far", Distance_Too_Far, "Unable to refer outside the unpacked data boundary!"},
    {"distance_code", Invalid_Distance_Code, "Invalid Huffman distance code!"},
    {"clen_tree", Incomplete_Code_Length_Code, "Unable to build the Huffman tree for code lengths."},
    {"repeat", Repeat_Without_Previous, "Invalid code to repeat (in dynamic Huffman construction)!"},
    {"too_many", Too_Many_Lengths, "Too many codes (in dynamic Huffman construction)!"},
    {"lit_tree", Incomplete_Literal_Code, "Unable to build the dynamic Huffman tree for lengths."},
    {"dist_tree", Lone_Distance_Code, "Unable to build the dynamic Huffman tree for distances."},
    {"checksum_missing", Checksum_Missing, "Out of data error (checksum missing)!"},
    {"checksum", Checksum_Wrong, "Adler32 checksum error!"},
    {"dictionary", Wrong_Dictionary, "Invalid dictionary Adler32 checksum!"},
};

} // namespace

class Inflate_Damaged_Test : public ::testing::TestWithParam<Damaged_Case> {};

TEST_P(Inflate_Damaged_Test, Reports_Its_Text_And_Length_Zero)
{
    const Result r = Inflate(GetParam().make());
    EXPECT_EQ(std::string(GetParam().error), Text(r));
    EXPECT_EQ(0, r.length);
}

INSTANTIATE_TEST_SUITE_P(All, Inflate_Damaged_Test, ::testing::ValuesIn(g_damaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Inflate_Block_Test, Preset_Dictionary_Of_Id_One_Is_Dropped_From_The_Output)
{
    // This stream differs from Wrong_Dictionary in the id alone. The dictionary's four bytes are
    // unpacked but must not appear in the output.
    const Result r = Inflate(Dictionary(1));
    ASSERT_EQ(nullptr, r.error) << Text(r);
    EXPECT_EQ("data", std::string(r.output.begin(), r.output.end()));
}

class Inflate_Zlib_Level_Test : public ::testing::TestWithParam<int> {};

TEST_P(Inflate_Zlib_Level_Test, Matches_The_Original_Separate_And_In_Place)
{
    const std::vector<u8> data = Mixed_Data(200000, 11 + GetParam());
    const std::vector<u8> packed = Compress(data, GetParam());
    Inflate_Tables* tables = Create_Inflate_Tables();
    ASSERT_NE(nullptr, tables);

    const Result separate = Inflate(packed, static_cast<s32>(data.size()), tables);
    ASSERT_EQ(nullptr, separate.error) << separate.error;
    EXPECT_EQ(data, separate.output);
    // Level 0 stores the data with headers added, which makes packed larger than the buffer; the
    // in-place run needs it to fit.
    if (packed.size() < data.size()) {
        const Result r = Inflate_In_Place(packed, static_cast<s32>(data.size()), tables);
        ASSERT_EQ(nullptr, r.error) << r.error;
        EXPECT_FALSE(r.moved);
        EXPECT_EQ(data, r.output);
    }
    Free_Inflate_Tables(tables);
}

INSTANTIATE_TEST_SUITE_P(Levels, Inflate_Zlib_Level_Test, ::testing::Range(0, 10));

TEST(Inflate_Block_Test, In_Place_Small_Block_Fills_The_Whole_Buffer)
{
    std::vector<u8> data(100);
    for (u32 i = 0; i < 100; ++i)
        data[i] = static_cast<u8>("abcab"[i % 5]);
    const std::vector<u8> packed = Compress(data, 9);
    // With under 30 packed bytes the input starts above offset 70, and the 100 output bytes have
    // to run over all of it.
    ASSERT_LT(packed.size(), 30u);
    const Result r = Inflate_In_Place(packed, 100);
    ASSERT_EQ(nullptr, r.error) << r.error;
    EXPECT_EQ(100, r.length);
    EXPECT_EQ(data, r.output);
}

TEST(Inflate_Block_Test, In_Place_Incompressible_Tail_Moves_The_Source_Aside)
{
    // A compressible start then noise: the output catches up with the input near the end.
    std::vector<u8> data(4000, 'a');
    u32 state = 5;
    for (u32 i = 2000; i < 4000; ++i) {
        state = state * 214013u + 2531011u;
        data[i] = static_cast<u8>(state >> 16);
    }
    for (int level : {1, 9}) {
        const std::vector<u8> packed = Compress(data, level);
        // Inflate_In_Place needs packed to fit in the buffer. The noise hardly shrinks, so near
        // the end the write position comes close to the read position.
        ASSERT_LT(packed.size(), data.size());
        const Result r = Inflate_In_Place(packed, static_cast<s32>(data.size()));
        EXPECT_EQ(nullptr, r.error) << r.error;
        EXPECT_EQ(static_cast<s32>(data.size()), r.length);
        EXPECT_EQ(data, r.output);
    }
}

TEST(Inflate_Block_Test, Overlapping_Destination_Too_Small_Is_Not_Resized)
{
    // The source sits in the last bytes of the 500-byte buffer, so replacing that buffer would
    // take the unread input with it. An error is expected, with the pointer unchanged.
    const Result r = Inflate_In_Place(Compress(std::vector<u8>(1000, 'q'), 9), 500);
    EXPECT_EQ("Unable to resize the destination buffer when it overlaps with the source data memory.", Text(r));
    EXPECT_EQ(0, r.length);
    EXPECT_FALSE(r.moved);
}

TEST(Inflate_Block_Test, Separate_Destination_Grows_From_Nothing)
{
    const std::vector<u8> data = Mixed_Data(30000, 1);
    for (int level : {0, 6}) {
        const std::vector<u8> packed = Compress(data, level);
        void* dest = nullptr;
        s32 length = 0;
        ASSERT_EQ(nullptr, Inflate_Block(packed.data(), static_cast<s32>(packed.size()), &dest, &length, nullptr));
        ASSERT_EQ(static_cast<s32>(data.size()), length);
        EXPECT_EQ(0, std::memcmp(dest, data.data(), data.size()));
        // The inflater allocated this buffer, and the caller owns it afterwards.
        JQZ_ORVO::Aligned_Free(dest);
    }
}

TEST(Inflate_Block_Test, Separate_Destination_Grows_Geometrically)
{
    // A small source that unpacks to a large output: each growth must at least double, or the
    // output is copied over and over (quadratic work).
    const std::vector<u8> data(3u << 20, 'z');
    const std::vector<u8> packed = Compress(data, 9);
    ASSERT_LT(packed.size(), 8192u);
    void* dest = JQZ_ORVO::Aligned_Alloc(1);
    s32 length = 1;
    // The counter runs on across calls, so the difference gives the growths of this one. 2^21 =
    // 2,097,152 is below the 3,145,728 bytes needed and 2^22 is above, hence the limit of 22.
    const u32 before = Inflate_Destination_Growths();
    ASSERT_EQ(nullptr, Inflate_Block(packed.data(), static_cast<s32>(packed.size()), &dest, &length, nullptr));
    const u32 growths = Inflate_Destination_Growths() - before;
    ASSERT_EQ(static_cast<s32>(data.size()), length);
    EXPECT_EQ(0, std::memcmp(dest, data.data(), data.size()));
    EXPECT_GE(growths, 1u);
    EXPECT_LE(growths, 22u); // doubling from 1 byte reaches 3 MB in 22 steps
    JQZ_ORVO::Aligned_Free(dest);
}

TEST(Inflate_Block_Test, Every_Error_Leaves_The_Length_At_Zero)
{
    const std::vector<u8> good = Compress(std::vector<u8>(100, 'e'), 9);
    const u8 zeros[16] = {};
    void* buffer = JQZ_ORVO::Aligned_Alloc(64);
    const struct {
        const char* name;
        const void* source;
        s32 source_length;
        void** destination;
        s32 capacity;
    } cases[] = {
        {"null destination", good.data(), 8, nullptr, 64},
        {"negative capacity", good.data(), static_cast<s32>(good.size()), &buffer, -5},
        {"negative source length", good.data(), -1, &buffer, 64},
        {"null source", nullptr, 9, &buffer, 64},
        {"1-byte source", good.data(), 1, &buffer, 64},
        {"7-byte source", good.data(), 7, &buffer, 64},
        {"bad header", zeros, 16, &buffer, 64},
    };
    for (const auto& c : cases) {
        // The capacity is not 0 in any row, so a 0 afterwards was written by the inflater.
        s32 length = c.capacity;
        EXPECT_NE(nullptr, Inflate_Block(c.source, c.source_length, c.destination, &length, nullptr)) << c.name;
        EXPECT_EQ(0, length) << c.name;
    }
    JQZ_ORVO::Aligned_Free(buffer);
}

TEST(Inflate_Block_Test, Any_Truncation_Of_A_Stream_Fails_Cleanly)
{
    // Every prefix of a real stream is refused with one of the fixed texts, never a crash.
    const std::vector<u8> data = Mixed_Data(3000, 9);
    const std::vector<u8> packed = Compress(data, 6);
    Inflate_Tables* tables = Create_Inflate_Tables();
    // Starts at 8 because shorter sources stop at the length check. The longest prefix lacks just
    // the last checksum byte.
    for (size_t n = 8; n < packed.size(); ++n) {
        const Result r = Inflate(std::vector<u8>(packed.begin(), packed.begin() + n), static_cast<s32>(data.size()),
                                 tables);
        EXPECT_NE(nullptr, r.error) << n;
        EXPECT_EQ(0, r.length);
    }
    Free_Inflate_Tables(tables);
}

TEST(Inflate_Block_Test, Corrupted_Bytes_Never_Crash)
{
    const std::vector<u8> data = Mixed_Data(5000, 4);
    const std::vector<u8> packed = Compress(data, 9);
    Inflate_Tables* tables = Create_Inflate_Tables();
    u32 state = 77;
    for (int round = 0; round < 300; ++round) {
        std::vector<u8> bad = packed;
        for (int k = 0; k < 3; ++k) {
            state = state * 214013u + 2531011u;
            // The index starts at 2 to spare the zlib header, and the XOR value runs from 1 to
            // 255, so a hit changes its byte. From seed 77 the first state is 19,010,012, whose
            // top byte is 1, giving an XOR of 2.
            bad[2 + (state >> 8) % (bad.size() - 2)] ^= static_cast<u8>(1 + (state >> 24) % 255);
        }
        // In place, as the streamer inflates: corruption must never write outside the buffer.
        const Result r = Inflate_In_Place(bad, static_cast<s32>(data.size()), tables);
        EXPECT_FALSE(r.moved);
        // Success is allowed, since hits on the same byte can cancel out; the length then has to
        // stay within the buffer.
        if (!r.error) {
            EXPECT_LE(r.length, static_cast<s32>(data.size()));
        }
    }
    Free_Inflate_Tables(tables);
}
