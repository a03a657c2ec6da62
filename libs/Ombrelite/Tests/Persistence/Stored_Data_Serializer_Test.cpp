// Tests of the stored-data serializer: image layout and order, round trips, versions, damaged images.
#include "Persistence/Serialized_Value.h"
#include "Persistence/Stored_Data_Image.h"
#include "Persistence/Stored_Data_Serializer.h"

#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

std::vector<u8> To_Vector(const Byte_Array& a) { return std::vector<u8>(a.Begin(), a.End()); }

// Copies the bytes because a number in an image can start at any offset: names have no fixed
// length and nothing is padded. The caller must make sure that four bytes exist at that offset.
u32 U32_At(const std::vector<u8>& bytes, size_t at)
{
    u32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

// The names of the elements of an image, in image order (the image must be well formed).
std::vector<std::string> Names_In(const std::vector<u8>& image)
{
    std::vector<std::string> names;
    Stored_Data_Image_Walk walk(image.data(), image.size());
    Stored_Data_Image_Walk::Element element;
    while (walk.Next(element))
        names.push_back(element.m_name);
    // Is_Whole alone accepts bytes after the last element, so the offset is compared with the size
    // too. A failure here marks the test as failed but still returns the names read so far.
    EXPECT_TRUE(walk.Is_Whole());
    EXPECT_EQ(walk.Get_Offset(), image.size());
    return names;
}

// Appends one element to an image under construction.
void Append_Element(std::vector<u8>& image, const std::string& name, u32 version, const std::vector<u8>& data)
{
    // Does not raise the count in the header; the caller passes the final number to Image_Header.
    // Any name, version and data are taken, including ones that no serializer would write.
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);
    for (u32 word : {version, static_cast<u32>(data.size())})
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<u8>(word >> (8 * i)));
    image.insert(image.end(), data.begin(), data.end());
}

// Copies both numbers in the host's byte order, while Append_Element shifts its bytes out low byte
// first. The two agree on a little-endian host.
std::vector<u8> Image_Header(u32 count)
{
    std::vector<u8> image(8);
    const u32 magic = Stored_Data_Serializer::Image_Magic;
    std::memcpy(&image[0], &magic, 4);
    std::memcpy(&image[4], &count, 4);
    return image;
}

// The four bytes a holder of an s32 expects as its data, in host order: 9 gives 09 00 00 00 on a
// little-endian host.
std::vector<u8> Bytes_Of(s32 value)
{
    std::vector<u8> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A serializer with the save file's seven options. Two names share a bucket; the save file has
// "m_last_used_save_slot" first, so it is registered first.
struct Options {
    Options()
    {
        // The serializer has to exist before the values can register with it.
        Create_Stored_Data_Serializer(m_serializer);
        Stored_Data_Serializer* s = m_serializer.Get();
        m_music.Register(s, "m_music_volume", 1, 0.7f);
        m_sound.Register(s, "m_sound_volume", 1, 1.0f);
        m_gamma.Register(s, "m_gamma", 1, 0.5f);
        // The one option with version 2, which the tests use to tell a version that is checked
        // from one that is assumed. Its default, -1, differs from the zero that a cleared value
        // would show.
        m_last_slot.Register(s, "m_last_used_save_slot", 2, -1);
        m_unlocks.Register(s, "m_global_unlocks", 1, Serialized_Block_16{});
        m_story.Register(s, "m_story_completed_once", 1, false);
        m_mapping.Register(s, "m_controller_mapping", 1, 0);
    }
    // Declared before the values, so it is destroyed after them and outlives the holders
    // registered with it.
    Owner_Ptr<Stored_Data_Serializer> m_serializer;
    Serialized_Value<float> m_music, m_sound, m_gamma;
    Serialized_Value<Serialized_Block_16> m_unlocks;
    Serialized_Value<bool> m_story;
    Serialized_Value<s32> m_mapping, m_last_slot;
};

TEST(Stored_Data_Serializer, Image_Has_Magic_Count_And_Bucket_Order)
{
    Options options;
    const std::vector<u8> image = To_Vector(options.m_serializer->Write_All());
    // 8 for the image header, 114 for the seven names, 7 for their terminators, 56 for seven
    // versions and sizes, and 37 for the data: five values of 4 bytes, one block of 16 and one
    // bool of 1. Another option or a longer name changes this number.
    ASSERT_EQ(image.size(), 222u);
    EXPECT_EQ(U32_At(image, 0), 0x31337FABu);
    EXPECT_EQ(U32_At(image, 4), 7u);
    // The order follows from the names' buckets, not from the order of registration.
    const std::vector<std::string> expected = {"m_sound_volume",       "m_last_used_save_slot", "m_global_unlocks",
                                               "m_music_volume",       "m_controller_mapping",  "m_gamma",
                                               "m_story_completed_once"};
    EXPECT_EQ(Names_In(image), expected);
    // First element: name, version 1, size 4, the float 1.0.
    size_t at = 8 + std::strlen("m_sound_volume") + 1;
    // The offset is 8 + 14 + 1 = 23, which puts the version at 23, the size at 27 and the value at
    // 31.
    EXPECT_EQ(U32_At(image, at), 1u);
    EXPECT_EQ(U32_At(image, at + 4), 4u);
    float value;
    std::memcpy(&value, &image[at + 8], 4);
    EXPECT_EQ(value, 1.0f);
    // Second element carries its version 2 and the value -1.
    at += 12 + std::strlen("m_last_used_save_slot") + 1;
    // 12 steps over the first element's version, size and value, and 22 over the second name and
    // its terminator: 23 + 34 = 57.
    EXPECT_EQ(U32_At(image, at), 2u);
    EXPECT_EQ(static_cast<s32>(U32_At(image, at + 8)), -1);
}

TEST(Stored_Data_Serializer, Round_Trip_Restores_Every_Value_And_Leaves_The_Changed_Flag)
{
    Options written;
    written.m_music.Set(0.25f);
    written.m_story.Set(true);
    written.m_mapping.Set(3);
    written.m_last_slot.Set(2);
    // Sixteen different bytes, from 0x00 to 0xFF in steps of 0x11, so a block that is shifted,
    // reordered or cut short does not compare equal.
    Serialized_Block_16 unlocks{};
    for (u8 i = 0; i < 16; ++i)
        unlocks.m_bytes[i] = static_cast<u8>(i * 17);
    written.m_unlocks.Set(unlocks);
    const Byte_Array image = written.m_serializer->Write_All();

    Options read;
    EXPECT_TRUE(read.m_serializer->Read_All(image.Begin(), image.Size()));
    // Values taken from an image count as stored already, so a read that alters several of them
    // must leave the changed flag down.
    EXPECT_FALSE(read.m_serializer->Is_Changed());
    EXPECT_EQ(read.m_music.Get(), 0.25f);
    // Not set before the write, so it shows that a value still at its default is written and read
    // like the others.
    EXPECT_EQ(read.m_sound.Get(), 1.0f);
    EXPECT_TRUE(read.m_story.Get());
    EXPECT_EQ(read.m_mapping.Get(), 3);
    EXPECT_EQ(read.m_last_slot.Get(), 2);
    EXPECT_EQ(std::memcmp(read.m_unlocks.Get().m_bytes, unlocks.m_bytes, 16), 0);
    // Writing again gives the same bytes, which also covers names, versions and order, not just
    // the values compared above.
    EXPECT_EQ(To_Vector(read.m_serializer->Write_All()), To_Vector(image));
}

TEST(Stored_Data_Serializer, Unknown_Elements_Are_Skipped_And_Missing_Ones_Keep_Their_Values)
{
    std::vector<u8> image = Image_Header(3);
    // The walk can reach the known element behind this one only by stepping over exactly these
    // five data bytes.
    Append_Element(image, "m_not_ours", 1, {1, 2, 3, 4, 5});
    Append_Element(image, "m_controller_mapping", 1, Bytes_Of(7));
    Append_Element(image, "m_another_stranger", 9, {});
    Options options;
    // Differs from the default of -1 on purpose. If a read first reset the values missing from the
    // image, this would come back as -1.
    options.m_last_slot.Set(1);
    // Skipped elements do not make this read fail; Read_Whole is the call that refuses them.
    EXPECT_TRUE(options.m_serializer->Read_All(image.data(), static_cast<u32>(image.size())));
    EXPECT_EQ(options.m_mapping.Get(), 7);
    EXPECT_EQ(options.m_last_slot.Get(), 1);
    EXPECT_EQ(options.m_gamma.Get(), 0.5f);
}

TEST(Stored_Data_Serializer, Element_Of_Another_Version_Or_Size_Keeps_Its_Default)
{
    // The first two elements have known names but cannot be used. The third is good, and shows
    // that the read goes on after both and still reports success.
    std::vector<u8> image = Image_Header(3);
    Append_Element(image, "m_last_used_save_slot", 1, Bytes_Of(2)); // holder has version 2
    Append_Element(image, "m_controller_mapping", 1, {5, 0});       // holder is 4 bytes
    Append_Element(image, "m_story_completed_once", 1, {1});
    Options options;
    EXPECT_TRUE(options.m_serializer->Read_All(image.data(), static_cast<u32>(image.size())));
    EXPECT_EQ(options.m_last_slot.Get(), -1);
    EXPECT_EQ(options.m_mapping.Get(), 0);
    EXPECT_TRUE(options.m_story.Get());
}

TEST(Stored_Data_Serializer, A_Stored_Bool_Byte_Other_Than_One_Reads_As_True)
{
    std::vector<u8> image = Image_Header(1);
    Append_Element(image, "m_story_completed_once", 1, {0x5A});
    Options options;
    ASSERT_TRUE(options.m_serializer->Read_All(image.data(), static_cast<u32>(image.size())));
    EXPECT_TRUE(options.m_story.Get());
    // The value is written from the bool and not from the byte that was read, so 0x5A goes back
    // out as 1.
    const std::vector<u8> rewritten = To_Vector(options.m_serializer->Write_All());
    const std::string name = "m_story_completed_once";
    EXPECT_EQ(rewritten.back(), 1); // the last element in image order
    // Guards the check on the last byte: if the bucket order changed, that byte would belong to
    // another option.
    EXPECT_EQ(Names_In(rewritten).back(), name);
}

TEST(Stored_Data_Serializer, Damaged_Images_Fail_And_Keep_What_Was_Read_Before)
{
    struct Case {
        const char* what;
        std::vector<u8> image;
        bool result;
    };
    // Puts a good element in front of the damage, so a case can show that its value 9 stays. The
    // count must include that element: a count of 2 makes the read go on into the tail, a count of
    // 1 leaves the tail as surplus bytes.
    auto good_then = [](std::vector<u8> tail, u32 count) {
        std::vector<u8> image = Image_Header(count);
        Append_Element(image, "m_controller_mapping", 1, Bytes_Of(9));
        image.insert(image.end(), tail.begin(), tail.end());
        return image;
    };
    std::vector<u8> wrong_magic = Image_Header(0);
    wrong_magic[0] ^= 1;
    std::vector<u8> long_name;
    // 64 characters are one more than a name may have. The same element with 63 must read, which
    // pins the limit from both sides.
    Append_Element(long_name, std::string(64, 'n'), 1, Bytes_Of(1));
    std::vector<u8> longest_name;
    Append_Element(longest_name, std::string(63, 'n'), 1, Bytes_Of(1));
    std::vector<u8> cut_header;
    Append_Element(cut_header, "m_gamma", 1, {});
    // The element is 16 bytes, 8 of name and 8 of header. Without the last 5, the version is
    // incomplete and the size is gone.
    cut_header.resize(cut_header.size() - 5);
    std::vector<u8> oversized;
    Append_Element(oversized, "m_gamma", 1, {0, 0, 0});
    // Index 12 is the low byte of the size, after 8 bytes of name and 4 of version. It now claims
    // 4 bytes where 3 follow, the smallest possible overrun.
    oversized[std::strlen("m_gamma") + 1 + 4] = 4;
    std::vector<u8> short_image = Image_Header(0);
    short_image.pop_back();
    std::vector<u8> negative_count = Image_Header(0);
    // Sets the sign bit of the count. The lenient read takes that as no elements and succeeds.
    negative_count[7] = 0x80;

    const std::vector<Case> cases = {
        {"fewer than 8 bytes", short_image, false},
        {"wrong magic", wrong_magic, false},
        {"count 0", Image_Header(0), true},
        {"negative count", negative_count, true},
        {"count beyond the data", good_then({}, 2), false},
        {"name without terminator", good_then({'m', '_', 'x'}, 2), false},
        {"name of 64 characters", good_then(long_name, 2), false},
        {"name of 63 characters", good_then(longest_name, 2), true},
        {"header cut short", good_then(cut_header, 2), false},
        {"data size beyond the end", good_then(oversized, 2), false},
        {"bytes after the last element", good_then({1, 2, 3}, 1), true},
    };
    for (const Case& c : cases) {
        Options options;
        EXPECT_EQ(options.m_serializer->Read_All(c.image.data(), static_cast<u32>(c.image.size())), c.result)
            << c.what;
        // Picks the images made by good_then: the ones without an element have at most 8 bytes,
        // and 0xAB is the first byte of an intact magic. In these the value 9 must be there even
        // when the read returns false, since a failed read does not undo what it already stored.
        if (c.image.size() > 16 && c.image[0] == 0xAB) {
            EXPECT_EQ(options.m_mapping.Get(), 9) << c.what; // read before the damage
        }
    }
    Options options;
    EXPECT_FALSE(options.m_serializer->Read_All(nullptr, 100));
}

TEST(Stored_Data_Serializer, A_Whole_Read_Fails_On_Any_Element_Or_Byte_It_Cannot_Use)
{
    struct Case {
        const char* what;
        std::vector<u8> image;
        bool result;
    };
    // The bool option gets one byte and any other name four, so a case built here fails by its
    // name, version, count or tail and not by a data size. The count is passed separately so that
    // it can disagree with the list.
    auto image_of = [](const std::vector<std::pair<std::string, u32>>& elements, u32 count, std::vector<u8> tail) {
        std::vector<u8> image = Image_Header(count);
        for (const auto& [name, version] : elements)
            Append_Element(image, name, version, name == "m_story_completed_once" ? std::vector<u8>{1} : Bytes_Of(9));
        image.insert(image.end(), tail.begin(), tail.end());
        return image;
    };
    std::vector<u8> short_value = Image_Header(1);
    Append_Element(short_value, "m_controller_mapping", 1, {9, 0});
    std::vector<u8> negative_count = image_of({{"m_controller_mapping", 1}}, 1, {});
    // The element stays in place behind the negative count. To the lenient read these are surplus
    // bytes after zero elements, but a whole read must account for them and fails.
    negative_count[7] = 0x80;

    // Whole means that all of the image was used, not that all registered options were found: an
    // image lacking some options, or holding no elements, still passes. A count that is too low
    // fails because the second element is left over as unread bytes. The unknown name differs from
    // a known one in its last letter alone, so a comparison by length or prefix would not pass.
    const std::vector<Case> cases = {
        {"every element known", image_of({{"m_controller_mapping", 1}, {"m_story_completed_once", 1}}, 2, {}), true},
        {"an element missing", image_of({{"m_controller_mapping", 1}}, 1, {}), true},
        {"no elements", Image_Header(0), true},
        {"an unknown name", image_of({{"m_controller_mapping", 1}, {"m_controller_mappinh", 1}}, 2, {}), false},
        {"another version", image_of({{"m_controller_mapping", 2}}, 1, {}), false},
        {"another size", short_value, false},
        {"bytes after the last element", image_of({{"m_controller_mapping", 1}}, 1, {0}), false},
        {"count short of the elements", image_of({{"m_controller_mapping", 1}, {"m_story_completed_once", 1}}, 1, {}), false},
        {"negative count", negative_count, false},
        {"count beyond the data", image_of({{"m_controller_mapping", 1}}, 2, {}), false},
    };
    for (const Case& c : cases) {
        // A new set of options per case, because a read that fails may already have stored values.
        Options options;
        EXPECT_EQ(options.m_serializer->Read_Whole(c.image.data(), static_cast<u32>(c.image.size())), c.result)
            << c.what;
        // The lenient read takes every one of them but the image cut short.
        Options lenient;
        EXPECT_EQ(lenient.m_serializer->Read_All(c.image.data(), static_cast<u32>(c.image.size())),
                  std::string(c.what) != "count beyond the data")
            << c.what;
    }
}

TEST(Stored_Data_Serializer, Every_Registrable_Name_Reads_Back)
{
    // The longest name that registration accepts must also be one that the reader accepts. If the
    // two limits drifted apart, a serializer could write an image it cannot read back.
    Owner_Ptr<Stored_Data_Serializer> serializer;
    Create_Stored_Data_Serializer(serializer);
    const std::string name(Stored_Data_Serializer::Max_Name_Length, 'q');
    Serialized_Value<s32> value;
    value.Register(serializer.Get(), name.c_str(), 1, 0);
    value.Set(1234);
    const Byte_Array image = serializer->Write_All();

    Owner_Ptr<Stored_Data_Serializer> other;
    Create_Stored_Data_Serializer(other);
    Serialized_Value<s32> copy;
    copy.Register(other.Get(), name.c_str(), 1, 0);
    EXPECT_TRUE(other->Read_All(image.Begin(), image.Size()));
    EXPECT_EQ(copy.Get(), 1234);
    // The lookup gives the registered holder itself, not a copy, and null for a name nobody
    // registered.
    EXPECT_EQ(other->Find_Element(name.c_str()), &copy);
    EXPECT_EQ(other->Find_Element("absent"), nullptr);
}

TEST(Stored_Data_Serializer, Any_Damage_To_An_Image_Is_Read_Safely)
{
    Options source;
    const std::vector<u8> image = To_Vector(source.m_serializer->Write_All());
    // Every cut, and many single-byte changes: never a read outside the bytes (the sanitizers
    // watch), and a cut image never reads as complete unless the cut falls after the last element.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        Options options;
        // Each cut gets a vector of exactly its own length. Passing the full image with a smaller
        // size would hide a read past the cut, as those bytes would still be valid memory.
        std::vector<u8> part(image.begin(), image.begin() + cut);
        // The full length is left out of the loop. The image ends with its last element, so even a
        // cut of one byte takes away data that is needed.
        EXPECT_FALSE(options.m_serializer->Read_All(part.data(), static_cast<u32>(part.size()))) << cut;
    }
    // A fixed start gives the same 2000 changes on each run, so a failure can be repeated.
    u32 state = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::vector<u8> damaged = image;
        state = state * 214013u + 2531011u;
        // Position and new value come from the same state. The first round gives state 2644521496,
        // so position 10330162 % 222 = 58 and value 157: the second byte of the version of
        // "m_last_used_save_slot", which turns from 2 into 0x9D02.
        const size_t at = (state >> 8) % damaged.size();
        damaged[at] = static_cast<u8>(state >> 24);
        Options options;
        // The result is not checked, because a changed byte may lie in a value, or equal the old
        // one, and the image then still reads.
        options.m_serializer->Read_All(damaged.data(), static_cast<u32>(damaged.size()));
    }
}

TEST(Stored_Data_Serializer, Change_Callback_Runs_Only_When_The_Flag_Rises)
{
    // Static because a lambda that captures nothing can still reach them. They outlive the test,
    // so the count is set back to zero before use.
    static int calls;
    static u32 seen;
    calls = 0;
    Options options;
    options.m_serializer->Set_Change_Callback([](u32 user) { ++calls, seen = user; }, 77);
    options.m_gamma.Set(0.1f);
    // The flag is already up, so this must not call back a second time.
    options.m_gamma.Set(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 77u);
    EXPECT_TRUE(options.m_serializer->Set_Changed(false));
    EXPECT_FALSE(options.m_serializer->Is_Changed());
    // Lowering the flag made no call itself but armed the callback again, so this change brings
    // the count to 2.
    options.m_music.Set(0.2f);
    EXPECT_EQ(calls, 2);
    // Registering sets the default without marking the serializer changed.
    Owner_Ptr<Stored_Data_Serializer> fresh;
    Create_Stored_Data_Serializer(fresh);
    Serialized_Value<s32> value;
    value.Register(fresh.Get(), "v", 1, 5);
    EXPECT_FALSE(fresh->Is_Changed());
    // An unregistered holder notifies no one.
    Serialized_Value<s32> loose;
    // A holder without a serializer still works as a plain value.
    loose.Register(nullptr, "loose", 1, 0);
    loose.Set(3);
    EXPECT_EQ(loose.Get(), 3);
}

TEST(Stored_Data_Serializer, Programming_Errors_Are_Assertions)
{
    Owner_Ptr<Stored_Data_Serializer> serializer;
    Create_Stored_Data_Serializer(serializer);
    // The text of the assertion a call fails ("" when it fails none).
    auto failure = [](auto&& call) -> std::string {
        // Catches failed assertions and nothing else; another exception would leave the helper and
        // fail the test.
        try {
            call();
        } catch (const Assertion& assertion) {
            return assertion.Text();
        }
        return "";
    };
    // The checks look for a part of the text, so whatever else an assertion's text contains can
    // change without breaking them.
    EXPECT_NE(failure([&] { serializer->Add_Element(nullptr); }).find("(element != 0. )"), std::string::npos);
    const std::string too_long(64, 'x');
    Serialized_Value<s32> long_named;
    EXPECT_NE(failure([&] { long_named.Register(serializer.Get(), too_long.c_str(), 1, 0); })
                  .find("(name.Size() <= Max_Name_Length. ) failed - The data element name is too long."),
              std::string::npos);
    Serialized_Value<s32> first, second;
    first.Register(serializer.Get(), "twice", 1, 0);
    EXPECT_NE(failure([&] { second.Register(serializer.Get(), "twice", 1, 0); })
                  .find("(m_elements.Find(name) == m_elements.End(). ) failed - Duplicate data element."),
              std::string::npos);
    // A name that is not registered at all is simply not an element.
    Serialized_Value<s32> unnamed;
    serializer->Add_Element(&unnamed);
    // The count at offset 4 is 1: "twice" from the first holder. The long name, the second "twice"
    // and the unnamed holder added nothing.
    EXPECT_EQ(U32_At(To_Vector(serializer->Write_All()), 4), 1u);
}

TEST(Stored_Data_Serializer, An_Ignored_Duplicate_Replaces_The_Old_Element)
{
    // Answers failed assertions with ignore, so that execution goes on behind them instead of
    // throwing. This reaches the code that handles a duplicate or too long a name after the
    // assertion.
    Set_Assertion_Answer_Override([](const char*, void*) { return int(Assertion_Answer_Ignore_Now); }, nullptr);
    Owner_Ptr<Stored_Data_Serializer> serializer;
    Create_Stored_Data_Serializer(serializer);
    Serialized_Value<s32> first, second, too_long;
    first.Register(serializer.Get(), "twice", 1, 1);
    second.Register(serializer.Get(), "twice", 1, 2);
    const std::string long_name(70, 'x');
    too_long.Register(serializer.Get(), long_name.c_str(), 1, 3);
    // The override is not tied to this serializer, so it is taken back before the checks and does
    // not reach later tests.
    Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_EQ(serializer->Find_Element("twice"), &second);
    const std::vector<u8> image = To_Vector(serializer->Write_All());
    // The name of 70 characters was refused even with its assertion ignored, so it cannot end up
    // in an image that would not read back.
    EXPECT_EQ(Names_In(image), std::vector<std::string>{"twice"});
    // With one element in the image, its value is the last four bytes: 2 from the second holder,
    // not 1 from the first.
    EXPECT_EQ(static_cast<s32>(U32_At(image, image.size() - 4)), 2);
}

} // namespace
