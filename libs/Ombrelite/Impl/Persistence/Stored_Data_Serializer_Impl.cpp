// Stored_Data_Serializer_Impl: the element table in 50 name-hashed buckets, and the image format.
#include "Persistence/Stored_Data_Serializer.h"

#include "Base/Little_Endian.h"
#include "Containers/Vector.h"
#include "Exceptions/Assert.h"
#include "Persistence/Stored_Data_Image.h"
#include "String/String.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Keeps named elements in a hashed table and turns that table into one byte image and back.
// Add_Element fills the buckets; Write_All then walks them in bucket order, and Read_Image hands
// each stored block to the registered element of the same name. Reading creates no elements, so
// they have to be added before an image is read. The table holds plain pointers and deletes none
// of them, so an element must outlive its use here. A different bucket count would change the
// order of elements in written images.
constexpr u32 Bucket_Count = 50;

// The bucket follows from the name alone, so the image order does too.
u32 Bucket_Of(const char* name)
{
    // Going through signed char makes bytes from 0x80 up sign-extend on every platform: 0xE9 adds
    // 0xFFFFFFE9. The sum wraps modulo 2^32. For "ab" it is 97 * 31 + 98 = 3105, which lands in
    // bucket 5; an empty name lands in bucket 0.
    u32 h = 0;
    for (const char* p = name; *p; ++p)
        h = h * 31u + static_cast<u32>(static_cast<s32>(static_cast<signed char>(*p)));
    return h % Bucket_Count;
}

class Stored_Data_Serializer_Impl final : public Stored_Data_Serializer {
public:
    bool Is_Changed() const override { return m_changed; }

    // The callback fires only on the step from unchanged to changed, so repeated calls with true
    // notify once until the flag is cleared. The flag is stored first, so a callback that asks
    // Is_Changed sees true.
    bool Set_Changed(bool changed) override
    {
        const bool previous = m_changed;
        m_changed = changed;
        if (!previous && changed && m_callback)
            m_callback(m_user_value);
        return previous;
    }

    void Set_Change_Callback(Change_Callback callback, u32 user_value) override
    {
        m_callback = callback;
        m_user_value = user_value;
    }

    bool Read_All(const void* data, u32 size) override { return Read_Image(data, size, false); }
    bool Read_Whole(const void* data, u32 size) override { return Read_Image(data, size, true); }
    Byte_Array Write_All() const override;

    Serializable* Find_Element(const char* name) const override
    {
        if (!name)
            return nullptr;
        const Entry* entry = Find_Entry(name);
        return entry ? entry->m_element : nullptr;
    }

    void Add_Element(Serializable* element) override;

private:
    struct Entry {
        String m_name;
        Serializable* m_element;
    };

    bool Read_Image(const void* data, u32 size, bool whole);

    const Entry* Find_Entry(const char* name) const
    {
        const Vector<Entry>& bucket = m_buckets[Bucket_Of(name)];
        for (const Entry& entry : bucket)
            if (entry.m_name == name)
                return &entry;
        return nullptr;
    }

    Change_Callback m_callback = nullptr;
    u32 m_user_value = 0;
    bool m_changed = false;
    Vector<Entry> m_buckets[Bucket_Count];
};

void Stored_Data_Serializer_Impl::Add_Element(Serializable* element)
{
    JQZ_ASSERT(element != 0);
    if (!element)
        return;
    const char* name = element->Get_Name();
    if (!name)
        return;
    // The reports carry the conditions as the table states them, in its own words.
    if (std::strlen(name) > Max_Name_Length) {
        Report_Assertion(__FILE__, __LINE__, "name.Size() <= Max_Name_Length. ", "The data element name is too long.");
        // Going on past the report would write a name that no reader takes.
        return;
    }
    Entry* existing = const_cast<Entry*>(Find_Entry(name));
    if (existing) {
        Report_Assertion(__FILE__, __LINE__, "m_elements.Find(name) == m_elements.End(). ", "Duplicate data element.");
        // The newer element takes over the old entry, so it keeps its place in the image order and
        // the name stays unique.
        existing->m_element = element;
        return;
    }
    m_buckets[Bucket_Of(name)].Append(Entry{String(name), element});
}

// Works in two passes, first sizes, then bytes. Get_Size is asked in both, so an element must give
// the same answer twice, or the writes would no longer fit the allocation.
Byte_Array Stored_Data_Serializer_Impl::Write_All() const
{
    u32 count = 0;
    u32 total = 8;
    for (const Vector<Entry>& bucket : m_buckets)
        for (const Entry& entry : bucket) {
            ++count;
            // Name with its terminating zero, then 8 bytes for version and data size, then the
            // data. A lone element "ab" with 5 data bytes gives 8 + 3 + 8 + 5 = 24 bytes.
            total += entry.m_name.Length() + 1 + 8 + entry.m_element->Get_Size();
        }
    // Zero-filled: an element that writes fewer bytes than it claims leaves zeros, never garbage.
    Byte_Array image(total, Zero_Fill);
    u8* out = image.Begin();
    Put_Le_U32(out, Image_Magic);
    Put_Le_U32(out + 4, count);
    out += 8;
    for (const Vector<Entry>& bucket : m_buckets)
        for (const Entry& entry : bucket) {
            const u32 name_bytes = entry.m_name.Length() + 1;
            std::memcpy(out, entry.m_name.C_Str(), name_bytes);
            out += name_bytes;
            const u32 data_size = entry.m_element->Get_Size();
            Put_Le_U32(out, entry.m_element->Get_Version());
            Put_Le_U32(out + 4, data_size);
            out += 8;
            if (data_size)
                entry.m_element->Write(out);
            out += data_size;
        }
    return image;
}

// Elements are read as the walk meets them and nothing is rolled back, so a false result can leave
// some of them already updated. The changed flag is not touched.
bool Stored_Data_Serializer_Impl::Read_Image(const void* data, u32 size, bool whole)
{
    Stored_Data_Image_Walk walk(data, size);
    if (!walk.Has_Header())
        return false;
    Stored_Data_Image_Walk::Element element;
    while (walk.Next(element)) {
        const Entry* entry = Find_Entry(element.m_name);
        const bool taken = entry && entry->m_element->Read(element.m_data, element.m_size, element.m_version);
        // Without whole, a name that is not in the table or an element that refuses its data is
        // passed over; with it, either one ends the read.
        if (whole && !taken)
            return false;
    }
    // The walk also stops when the image is malformed, so the end of the loop alone does not mean
    // success.
    if (walk.Is_Broken())
        return false;
    // A whole read also demands that the walk ended exactly at size, which rules out trailing
    // bytes.
    return !whole || walk.Get_Offset() == size;
}

} // namespace

void Create_Stored_Data_Serializer(Owner_Ptr<Stored_Data_Serializer>& out)
{
    out.Reset(new Stored_Data_Serializer_Impl());
}

} // namespace JQZ_Ombrelite_Jul_2007
