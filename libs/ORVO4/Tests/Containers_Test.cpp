// Aligned_Array, Fixed_Vector, List_Node and the pointer families: Ref_Ptr, Ref_Block_Ptr,
// Owner_Ptr and Global_Singleton.
#include "Core/Allocation_Limit.h"
#include "Containers/Aligned_Array.h"
#include "Containers/Fixed_Vector.h"
#include "Containers/Global_Singleton.h"
#include "Containers/List_Node.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Exceptions/Assertion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Checks, through GoogleTest, the layout, ownership and linking rules of the containers and smart
// pointers. Small helper types make invisible effects countable: destructors write to a log or a
// counter owned by the test, and raw reads of a count word or an address confirm the memory
// layout. Inner scopes drive many of the tests, since leaving one destroys a holder or a node at a
// known point, and the next check reads what that did. The logs and counters are held by
// reference, so each is declared before the objects that report to it.
bool Is_Aligned(const void* p, u32 alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// The destructor appends the id to the log, so a test can read how many objects were deleted and
// in what order. The log is a reference and must outlive the object.
struct Tracked : Ref_Counted {
    Tracked(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    ~Tracked() override { m_log.push_back(m_id); }
    std::vector<int>& m_log;
    int m_id;
};

// The texts of the assertion that fn raises (empty when it raises none).
template <class Fn>
std::string Assertion_Text_Of(Fn&& fn)
{
    try {
        fn();
    } catch (const Assertion& a) {
        // The text is copied into the returned string while the exception is still alive, so
        // nothing points into it once the handler ends. Exceptions other than Assertion pass
        // through and fail the test.
        return a.Get_Message();
    }
    return {};
}

} // namespace

TEST(Aligned_Array, Storage_Has_The_Requested_Alignment)
{
    for (u32 alignment : {16u, 32u, 64u, 128u, 4096u}) {
        Aligned_Array<float> a(10, alignment);
        EXPECT_EQ(a.Size(), 10u);
        EXPECT_EQ(a.Alignment(), alignment);
        EXPECT_TRUE(Is_Aligned(a.Begin(), alignment)) << alignment;
    }
    Aligned_Array<u8> small(3, 4);
    EXPECT_TRUE(Is_Aligned(small.Begin(), 16)) << "never less than the program's 16 bytes";
    // With no elements both ends are null, so they are equal and a loop from Begin to End runs
    // zero times.
    Aligned_Array<u8> none(0, 64);
    EXPECT_EQ(none.Begin(), nullptr);
    EXPECT_EQ(none.End(), nullptr);
}

TEST(Aligned_Array, Resize_Keeps_Fills_And_Realigns)
{
    Aligned_Array<int> a(3, 16);
    for (u32 i = 0; i < 3; ++i)
        a[i] = int(i) + 1;
    const int* before = a.Begin();
    a.Resize(3, 16, 9);
    EXPECT_EQ(a.Begin(), before) << "same size and alignment: nothing";

    // Growing from 3 to 5 uses the fill value for the two new slots only: 1, 2, 3 stay and 9, 9
    // follow.
    a.Resize(5, 16, 9);
    const int grown[] = {1, 2, 3, 9, 9};
    ASSERT_EQ(a.Size(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], grown[i]);

    // Only the alignment changes here. No element is added, so the fill value 0 must not show up
    // anywhere.
    a.Resize(5, 256, 0);
    EXPECT_TRUE(Is_Aligned(a.Begin(), 256));
    EXPECT_EQ(a.Alignment(), 256u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], grown[i]) << "a new alignment keeps the elements";

    a.Resize(2, 256);
    ASSERT_EQ(a.Size(), 2u);
    EXPECT_EQ(a[1], 2);

    // The copy is given no alignment of its own, so the 256 has to come from the source array.
    Aligned_Array<int> copy(a);
    EXPECT_TRUE(Is_Aligned(copy.Begin(), 256));
    EXPECT_EQ(copy[0], 1);
}

TEST(Aligned_Array, Out_Of_Memory_Reports_Its_Texts)
{
    // 8 GiB of elements: more than the limit lets one block have.
    const Testing::Allocation_Limit limit;
    // 0x40000000 elements of 8 bytes make 2^33 bytes, a product that does not fit in 32 bits.
    const std::string construct = Assertion_Text_Of([] { Aligned_Array<u64> a(0x40000000u, 16); });
    EXPECT_NE(construct.find("m_begin. "), std::string::npos) << construct;
    EXPECT_NE(construct.find("JQM_ALIGNED_ALLOC: OUT OF MEMORY"), std::string::npos) << construct;

    Aligned_Array<u64> a(2, 16);
    a[0] = 5;
    // The expression in the text tells the two paths apart: construction fails on m_begin,
    // resizing on new_data. The checks after it confirm that size and contents are unchanged by
    // the failure.
    const std::string resize = Assertion_Text_Of([&] { a.Resize(0x40000000u, 16); });
    EXPECT_NE(resize.find("new_data. "), std::string::npos) << resize;
    EXPECT_NE(resize.find("JQM_ALIGNED_ALLOC: OUT OF MEMORY"), std::string::npos) << resize;
    EXPECT_EQ(a.Size(), 2u) << "a failed resize keeps the old storage";
    EXPECT_EQ(a[0], 5u);
}

TEST(Fixed_Vector, Capacity_Is_Storage_Over_Element_Size_And_Count_Follows)
{
    // The second template argument is a number of bytes, not of elements: 16 bytes hold four u32.
    static_assert(Fixed_Vector<u32, 16>::Capacity() == 4);
    static_assert(Fixed_Vector<u8, 112>::Capacity() == 112);
    static_assert(Fixed_Vector<u64, 96>::Capacity() == 12);
    // The division rounds down: 4096 / 12 is 341 with 4 bytes left over, too few for another
    // element.
    static_assert(Fixed_Vector<char[12], 4096>::Capacity() == 341);
    // 64 bytes of storage plus a 4-byte count, with no padding.
    static_assert(sizeof(Fixed_Vector<u32, 64>) == 68);

    Fixed_Vector<u32, 16> v;
    EXPECT_TRUE(v.Is_Empty());
    for (u32 i = 0; i < 4; ++i)
        v.Append(i * 10);
    EXPECT_TRUE(v.Is_Full());
    // The count sits right after the 16 bytes of storage.
    u32 count_word;
    // memcpy reads the word without accessing the object through a pointer of an unrelated type.
    std::memcpy(&count_word, reinterpret_cast<const u8*>(&v) + 16, 4);
    EXPECT_EQ(count_word, 4u);

    // The elements live inside the object, so clearing v must leave the copy with its own four
    // values, the last being 3 * 10 = 30.
    Fixed_Vector<u32, 16> copy(v);
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    ASSERT_EQ(copy.Size(), 4u);
    EXPECT_EQ(copy[3], 30u);
    EXPECT_EQ(copy.Back(), 30u);
}

TEST(Fixed_Vector, Clearing_Counted_Pointers_Releases_Last_To_First)
{
    std::vector<int> deleted;
    // Eight counted pointers in every build.
    Fixed_Vector<Ref_Ptr<Tracked>, 8 * sizeof(void*)> v;
    static_assert(Fixed_Vector<Ref_Ptr<Tracked>, 8 * sizeof(void*)>::Capacity() == 8);
    // The temporary Ref_Ptr dies after each Append, which leaves the vector as sole holder. Clear
    // therefore brings each count to 0 and deletes the object at once, so the log shows the
    // release order.
    for (int i = 0; i < 8; ++i)
        v.Append(Ref_Ptr<Tracked>(new Tracked(deleted, i)));
    v.Clear();
    EXPECT_EQ(deleted, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(v.Is_Empty());
}

namespace {

// The links are part of the element itself, so an Item can sit on one ring at a time.
struct Item : List_Node {
    explicit Item(int v) : m_value(v) {}
    int m_value;
};

// Collects the values from the node after head until the walk is back at head; an empty ring gives
// an empty vector. The head is a bare List_Node and is never cast, but each other node must be an
// Item because the static_cast does not check. The backward walk inserts at the front, so both
// vectors end up in forward order and can be compared.
std::vector<int> Walk(const List_Node& head)
{
    std::vector<int> out;
    for (const List_Node* n = head.Next(); n != &head; n = n->Next())
        out.push_back(static_cast<const Item*>(n)->m_value);
    // The ring must read the same backwards.
    std::vector<int> back;
    for (const List_Node* n = head.Prev(); n != &head; n = n->Prev())
        back.insert(back.begin(), static_cast<const Item*>(n)->m_value);
    EXPECT_EQ(out, back);
    return out;
}

} // namespace

TEST(List_Node, Ring_Operations)
{
    // Declared before the items, so it is destroyed after them. The items still linked at the end
    // can then detach from a ring whose head is alive.
    List_Node head;
    EXPECT_FALSE(head.Is_Linked());
    EXPECT_EQ(head.Next(), &head);
    EXPECT_EQ(head.Prev(), &head);

    Item a(1), b(2), c(3);
    a.Insert_Before(&head);
    b.Insert_Before(&head);
    // Inserting before the head appends and inserting after it prepends, so 1 and 2 go to the end
    // and 3 to the front.
    c.Insert_After(&head);
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 1, 2}));

    a.Detach();
    EXPECT_FALSE(a.Is_Linked());
    EXPECT_EQ(a.Next(), &a);
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 2}));

    c.Insert_Before(&head); // moving a linked node relinks it
    EXPECT_EQ(Walk(head), (std::vector<int>{2, 3}));
    c.Insert_After(&head); // already there: stays linked
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 2}));

    {
        Item d(4);
        d.Insert_After(&c);
        EXPECT_EQ(Walk(head), (std::vector<int>{3, 4, 2}));
        // Copying takes the value but not the links: the neighbours still point at d, so the copy
        // cannot claim its place.
        Item copy(d);
        EXPECT_FALSE(copy.Is_Linked()) << "a copy starts unlinked";
    }
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 2})) << "destroying a node detaches it";
}

TEST(Ref_Ptr, Copies_Count_And_The_Last_Release_Deletes_Once)
{
    std::vector<int> deleted;
    // No pointer holds the object yet, so it would leak if no Ref_Ptr took it.
    auto* object = new Tracked(deleted, 7);
    EXPECT_EQ(object->Ref_Count(), 0u) << "objects start at 0";
    {
        Ref_Ptr<Tracked> first(object);
        EXPECT_EQ(object->Ref_Count(), 1u);
        {
            Ref_Ptr<Tracked> second(first);
            EXPECT_EQ(object->Ref_Count(), 2u);
            // The count lives in the object, so a pointer to the base class shares it with the
            // pointers to Tracked.
            Ref_Ptr<Ref_Counted> base(second);
            EXPECT_EQ(object->Ref_Count(), 3u);
            second = second; // self-assignment keeps the count
            EXPECT_EQ(object->Ref_Count(), 3u);
        }
        EXPECT_EQ(object->Ref_Count(), 1u);
        EXPECT_TRUE(deleted.empty());
        // A move hands the reference over: the count stays 1 and the source becomes null, so its
        // destructor releases nothing.
        Ref_Ptr<Tracked> moved(std::move(first));
        EXPECT_EQ(object->Ref_Count(), 1u);
        EXPECT_FALSE(first);
    }
    // A single entry proves one deletion. The object is gone here, so its count can no longer be
    // read.
    EXPECT_EQ(deleted, (std::vector<int>{7}));
}

namespace {

// m_count must stay the first member, because Ref_Block_Ptr counts in the leading word of the
// block.
struct Counted_Block {
    u32 m_count;
    u32 m_payload;
};

} // namespace

TEST(Ref_Block_Ptr, Counts_In_The_First_Word)
{
    // The block comes from Aligned_Alloc, not new, and its count is set to 0 before the first
    // pointer raises it to 1. The test never frees it by hand; the last Ref_Block_Ptr does.
    auto* block = static_cast<Counted_Block*>(Aligned_Alloc(sizeof(Counted_Block)));
    *block = {0, 42};
    Ref_Block_Ptr<Counted_Block> a(block);
    EXPECT_EQ(block->m_count, 1u);
    {
        Ref_Block_Ptr<Counted_Block> b(a);
        EXPECT_EQ(block->m_count, 2u);
        EXPECT_EQ(b->m_payload, 42u);
    }
    EXPECT_EQ(a.Ref_Count(), 1u);
    a.Reset(); // frees the block (the sanitizer build catches a leak or a double free)
    EXPECT_FALSE(a);
}

namespace {

// The destructor must be virtual, because Owner_Ptr<Shape> deletes a Square through a Shape
// pointer and the death counter sits in Square.
struct Shape {
    virtual ~Shape() = default;
};
struct Square : Shape {
    explicit Square(int& deaths) : m_deaths(deaths) {}
    ~Square() override { ++m_deaths; }
    int& m_deaths;
};

// Hands the new object to the caller's pointer. Whatever out held before is deleted by Reset.
void Create_Square(Owner_Ptr<Shape>& out, int& deaths)
{
    out.Reset(new Square(deaths));
}

} // namespace

TEST(Owner_Ptr, Deletes_Through_The_Virtual_Destructor)
{
    int deaths = 0;
    {
        Owner_Ptr<Shape> holder;
        Create_Square(holder, deaths);
        EXPECT_TRUE(holder);
        Create_Square(holder, deaths);
        EXPECT_EQ(deaths, 1) << "resetting deletes the object held before";
        Owner_Ptr<Shape> other(std::move(holder));
        EXPECT_FALSE(holder);
        EXPECT_EQ(deaths, 1);
        Owner_Ptr<Square> made = Make_Owner_Ptr(new Square(deaths));
        // Assigning deletes the second square, which other held, and takes over the third; that
        // one dies at the end of the scope and makes the total 3.
        other = std::move(made);
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3);
}

namespace {

// Passing the class itself as the template argument gives each singleton class a base of its own.
struct Console_Like : Global_Singleton<Console_Like> {
    int m_value = 5;
};

struct First_Base {
    virtual ~First_Base() = default;
    int m_pad = 0;
};

// With First_Base in front, the singleton base does not start at the object's address. Instance
// must still give a pointer to the whole object, or the comparison and the read of m_value would
// go wrong.
struct Second_Base_Singleton : First_Base, Global_Singleton<Second_Base_Singleton> {
    int m_value = 9;
};

} // namespace

TEST(Global_Singleton, Publishes_The_Instance_While_It_Lives)
{
    static_assert(sizeof(Global_Singleton<Console_Like>) == sizeof(void*));
    EXPECT_EQ(Console_Like::Instance(), nullptr);
    {
        Console_Like console;
        EXPECT_EQ(Console_Like::Instance(), &console);
        EXPECT_EQ(Console_Like::Get().m_value, 5);
    }
    EXPECT_EQ(Console_Like::Instance(), nullptr);

    auto* object = new Second_Base_Singleton;
    EXPECT_EQ(Second_Base_Singleton::Instance(), object) << "the singleton base need not come first";
    EXPECT_EQ(Second_Base_Singleton::Instance()->m_value, 9);
    delete object;
    EXPECT_EQ(Second_Base_Singleton::Instance(), nullptr);
}
