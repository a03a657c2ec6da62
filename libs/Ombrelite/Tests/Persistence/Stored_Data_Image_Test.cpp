// Tests of the walk of a serializer image: what it reads, where it stops, and what a walk costs.
#include "Persistence/Stored_Data_Image.h"
#include "Persistence/Stored_Data_Serializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// An image written byte by byte, as the format lays it out.
struct Walk_Test_Image {
    std::vector<u8> m_bytes;

    // The count goes into the header as given and is not checked against the elements added later,
    // so a case can claim more elements than it holds, or fewer.
    explicit Walk_Test_Image(u32 count)
    {
        Word(Stored_Data_Serializer::Image_Magic);
        Word(count);
    }
    // Writes the low byte first on any host: 0x00000102 becomes 02 01 00 00.
    void Word(u32 value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<u8>(value >> (8 * i)));
    }
    // Lays out name, zero byte, version, data size, data. It returns the image so that calls can
    // be chained, and leaves the header's count alone. The name's length is not limited here,
    // which is how a name over the limit gets into an image.
    Walk_Test_Image& Element(const std::string& name, u32 version, const std::vector<u8>& data)
    {
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        m_bytes.push_back(0);
        Word(version);
        Word(static_cast<u32>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    Walk_Test_Image& Raw(const std::vector<u8>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

/// Everything a walk over bytes gives.
struct Walked {
    std::vector<std::string> m_names;
    bool m_header;
    bool m_broken;
    bool m_whole;
    u64 m_offset;
    u64 m_examined;
};

// available may be less than bytes.size(), which cuts the image without copying it. The names are
// copied into strings, so the result does not depend on the bytes staying alive.
Walked Walk(const std::vector<u8>& bytes, u64 available)
{
    Stored_Data_Image_Walk walk(bytes.data(), available);
    Walked out{};
    Stored_Data_Image_Walk::Element element;
    while (walk.Next(element)) {
        EXPECT_EQ(std::string(element.m_name).size(), element.m_name_length);
        // Every element lies within the bytes given.
        EXPECT_LE(element.m_data + element.m_size, bytes.data() + available);
        out.m_names.push_back(element.m_name);
    }
    // Read after the loop, because these tell where and why the walk stopped.
    out.m_header = walk.Has_Header();
    out.m_broken = walk.Is_Broken();
    out.m_whole = walk.Is_Whole();
    out.m_offset = walk.Get_Offset();
    out.m_examined = walk.Get_Examined();
    return out;
}

TEST(Stored_Data_Image_Walk, Reads_Each_Element_And_Stops_Where_The_Image_Does_Not_Read)
{
    const std::string longest(Stored_Data_Serializer::Max_Name_Length, 'n');
    const std::vector<u8> four = {1, 2, 3, 4};
    const std::vector<u8> good = Walk_Test_Image(2).Element("m_gamma", 1, four).Element("m_story", 1, {1}).m_bytes;
    // 8 + (7 + 1 + 8 + 4) + (7 + 1 + 8 + 1)
    ASSERT_EQ(good.size(), 45u);

    struct Case {
        const char* what;
        std::vector<u8> bytes;
        u64 available;
        std::vector<std::string> names;
        bool broken;
        u64 offset;   // after the last element read
        u64 examined; // names and headers read
    };
    // 200 bytes without a zero, more than the longest name and its terminator, so the search must
    // end at the limit and not at the end of the bytes.
    const std::vector<u8> no_terminator = Walk_Test_Image(1).Raw(std::vector<u8>(200, 'x')).m_bytes;
    const std::vector<u8> at_longest = Walk_Test_Image(1).Element(longest, 3, four).m_bytes;
    // Its terminator lies one byte beyond the stretch that is searched, so it fails just as if
    // there were none.
    const std::vector<u8> one_longer = Walk_Test_Image(1).Element(longest + "n", 3, four).m_bytes;
    std::vector<u8> data_past_end = good;
    // Offset 20 is the low byte of the size: 8 for the image header, 8 for "m_gamma" and its zero,
    // 4 for the version. The size goes from 4 to 255, while 21 bytes follow the element's header.
    data_past_end[8 + 8 + 4] = 0xFF; // m_gamma's data size: past the image's end
    std::vector<u8> negative = Walk_Test_Image(0).m_bytes;
    // Byte 7 is the count's highest byte, so this sets the sign bit. Such a count reads as no
    // elements and is not damage.
    negative[7] = 0x80;
    // An element that fails leaves the offset at its start, but what was looked at still counts as
    // examined. The second element of the good image starts at 28, its header at 36, its data at
    // 44. Cut at 44, name and header are read (16 bytes) before the data is found missing; cut at
    // 40, the name's 8 bytes count and the partial header does not; cut at 31, the 3 bytes of name
    // searched count.
    const std::vector<Case> cases = {
        {"two elements", good, 45, {"m_gamma", "m_story"}, false, 45, 8 + 16 + 16},
        {"bytes after the last element", Walk_Test_Image(1).Element("m_gamma", 1, four).Raw({9, 9}).m_bytes, 30,
         {"m_gamma"}, false, 28, 8 + 16},
        {"count 0", Walk_Test_Image(0).Raw({1, 2, 3}).m_bytes, 11, {}, false, 8, 8},
        {"a negative count", negative, 8, {}, false, 8, 8},
        {"count past the elements", Walk_Test_Image(3).Raw({good.begin() + 8, good.end()}).m_bytes, 45,
         {"m_gamma", "m_story"}, true, 45, 8 + 16 + 16},
        {"the second element's data cut", good, 44, {"m_gamma"}, true, 28, 8 + 16 + 16},
        {"the second element's header cut", good, 40, {"m_gamma"}, true, 28, 8 + 16 + 8},
        {"the second element's name cut", good, 31, {"m_gamma"}, true, 28, 8 + 16 + 3},
        {"a data size past the end", data_past_end, 45, {}, true, 8, 8 + 16},
        // A name's terminator is looked for within the longest name an image may hold, and no
        // further, however many bytes follow.
        {"a name without terminator", no_terminator, no_terminator.size(), {}, true, 8,
         8 + Stored_Data_Serializer::Max_Name_Length + 1},
        {"a name without terminator, cut short", no_terminator, 20, {}, true, 8, 20},
        {"a name of the longest length", at_longest, at_longest.size(), {longest}, false, at_longest.size(),
         8 + Stored_Data_Serializer::Max_Name_Length + 1 + 8},
        {"a name one byte longer", one_longer, one_longer.size(), {}, true, 8,
         8 + Stored_Data_Serializer::Max_Name_Length + 1},
        {"no magic", std::vector<u8>(good.begin() + 1, good.end()), 44, {}, true, 0, 0},
        {"fewer than 8 bytes", good, 7, {}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.available, c.bytes.size());
        const Walked walked = Walk(c.bytes, c.available);
        EXPECT_EQ(walked.m_names, c.names);
        EXPECT_EQ(walked.m_broken, c.broken);
        EXPECT_EQ(walked.m_whole, !c.broken);
        // An accepted header moves the offset to 8, so offset 0 stands for a refused header.
        EXPECT_EQ(walked.m_header, c.offset != 0);
        EXPECT_EQ(walked.m_offset, c.offset);
        EXPECT_EQ(walked.m_examined, c.examined);
    }
    // A null pointer with a size above zero must give no header and no element.
    Stored_Data_Image_Walk none(nullptr, 100);
    Stored_Data_Image_Walk::Element element;
    EXPECT_FALSE(none.Has_Header());
    EXPECT_FALSE(none.Next(element));
}

TEST(Stored_Data_Image_Walk, Costs_Its_Names_And_Headers_Whatever_Its_Data)
{
    // Elements of every size cost their name and header alone: a walk over a large image reads
    // a few hundred bytes of it.
    Walk_Test_Image image(3);
    image.Element("m_entity_variables", 1, std::vector<u8>(1 << 20, 0))
        .Element("m_time_played", 1, {0, 0, 0x80, 0x3F})
        .Element("m_world_status", 1, std::vector<u8>(140, 0xFF));
    const Walked walked = Walk(image.m_bytes, image.m_bytes.size());
    EXPECT_FALSE(walked.m_broken);
    EXPECT_EQ(walked.m_offset, image.m_bytes.size());
    // 8 + 27 + 22 + 23 = 80 bytes examined, in an image of 1048800.
    EXPECT_EQ(walked.m_examined, 8u + (18 + 1 + 8) + (13 + 1 + 8) + (14 + 1 + 8));
}

} // namespace
