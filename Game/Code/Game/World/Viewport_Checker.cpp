// Viewport_Checker: a free list through the pool and an in-use bit set walked word by word.
#include "Game/World/Viewport_Checker.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include <bit>
#include <cstdint>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

bool Overlaps(const View_Box& window, const View_Box& box)
{
    return window.min_x < box.max_x && window.min_y < box.max_y && box.min_x < window.max_x &&
           box.min_y < window.max_y;
}

} // namespace

Viewport_Checker::Viewport_Checker() : m_free_head(0), m_count(0)
{
    std::memset(static_cast<void*>(m_view_objects), 0, sizeof(m_view_objects));
    for (u32 i = 0; i < max_objects; ++i)
        Set_Next_Free(i, i + 1 < max_objects ? i + 1 : no_object);
    std::memset(m_in_use, 0, sizeof(m_in_use));
}

Viewport_Checker::~Viewport_Checker() { Remove_All(); }

u32 Viewport_Checker::Next_Free(u32 index) const
{
    u32 next;
    std::memcpy(&next, &m_view_objects[index], sizeof(next));
    return next;
}

void Viewport_Checker::Set_Next_Free(u32 index, u32 next)
{
    std::memcpy(&m_view_objects[index], &next, sizeof(next));
}

View_Object* Viewport_Checker::Add()
{
    if (m_free_head == no_object) {
        // Levels are built to stay below the pool; the holder goes on without an object.
        JQZ_LOG_ERROR("Viewport_Checker: all %u view objects are in use, object not added", max_objects);
        return nullptr;
    }
    const u32 index = m_free_head;
    m_free_head = Next_Free(index);
    m_in_use[index / 32] |= 1u << (index % 32);
    ++m_count;
    View_Object& object = m_view_objects[index];
    object.m_entered = 0;
    object.m_exited = 0;
    object.m_inside = 0;
    return &object;
}

View_Object* Viewport_Checker::Add_Copy(const View_Box& box)
{
    View_Object* object = Add();
    if (object != nullptr)
        object->m_box = box;
    return object;
}

void Viewport_Checker::Remove(View_Object* object)
{
    if (object == nullptr)
        return;
    // A second removal would link the object into the free list twice.
    const uintptr_t at = reinterpret_cast<uintptr_t>(object);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_view_objects);
    const u32 index = at >= base ? static_cast<u32>((at - base) / sizeof(View_Object)) : max_objects;
    if (index >= max_objects || at != base + index * sizeof(View_Object) ||
        (m_in_use[index / 32] & (1u << (index % 32))) == 0) {
        JQZ_LOG_ERROR("Viewport_Checker: removing a view object that is not in use, ignored");
        return;
    }
    m_in_use[index / 32] &= ~(1u << (index % 32));
    Set_Next_Free(index, m_free_head);
    m_free_head = index;
    --m_count;
}

void Viewport_Checker::Remove_All()
{
    for (u32 word = 0; word < max_objects / 32; ++word)
        for (u32 bit = 0; bit < 32; ++bit)
            if (m_in_use[word] & (1u << bit))
                Remove(&m_view_objects[word * 32 + bit]);
}

void Viewport_Checker::Update(const View_Box& window_plr1, const View_Box* second_window)
{
    for (u32 word = 0; word < max_objects / 32; ++word) {
        u32 bits = m_in_use[word];
        for (u32 bit = 0; bits != 0; ++bit, bits >>= 1) {
            if ((bits & 1u) == 0)
                continue;
            View_Object& object = m_view_objects[word * 32 + bit];
            bool in = Overlaps(window_plr1, object.m_box);
            if (!in && second_window != nullptr) {
                in = Overlaps(*second_window, object.m_box);
                object.m_second_view = 1;
            } else {
                object.m_second_view = 0;
            }
            const bool was_inside = object.m_inside != 0;
            object.m_entered = in && !was_inside;
            object.m_exited = was_inside && !in;
            object.m_inside = in;
        }
    }
}

void Viewport_Checker::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    // What came on or went off screen decides which entities step: every object in use, in pool
    // order (both machines add and remove them alike), as one value of six words an object: its
    // index, its box and its flags. Written straight into the recorder's record where it takes the
    // value in place (the step hash), otherwise built here and handed over.
    constexpr u32 words = 6;
    constexpr u32 name_id = 1;
    u32 count = 0;
    for (u32 word = 0; word < max_objects / 32; ++word)
        count += u32(std::popcount(m_in_use[word]));
    const u32 size = count * words * 4;
    u8* in_place = recorder.Record_In_Place(owner_id, name_id, size);
    u32 table[max_objects * words];
    u8* at = in_place != nullptr ? in_place : reinterpret_cast<u8*>(table);
    for (u32 word = 0; word < max_objects / 32; ++word) {
        for (u32 bits = m_in_use[word]; bits != 0; bits &= bits - 1) {
            const u32 index = word * 32 + u32(std::countr_zero(bits));
            const View_Object& o = m_view_objects[index];
            const u32 object[words] = {
                index,
                State_Bits(o.m_box.min_x),
                State_Bits(o.m_box.min_y),
                State_Bits(o.m_box.max_x),
                State_Bits(o.m_box.max_y),
                u32(o.m_entered) | u32(o.m_exited) << 8 | u32(o.m_inside) << 16 | u32(o.m_second_view) << 24,
            };
            std::memcpy(at, object, sizeof object);
            at += sizeof object;
        }
    }
    if (in_place == nullptr)
        recorder.Record(owner_id, name_id, table, size, 0);
}
