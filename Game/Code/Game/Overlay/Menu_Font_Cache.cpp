// Menu_Font_Cache: text nodes reused from step to step, made from the initial set's font.
#include "Game/Overlay/Menu_Font_Cache.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "K_Olva/Mtx44.h"
#include "Render/Font_Record.h"
#include "System/Game_Resources.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// g++ 12 takes the set's release through its second base for a free of a non-heap pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void Find_Initial_Font(Resource_Handle& font, u32 resource_index)
{
    // Without an initial set the handle stays as the caller passed it.
    if (JQZ_ORVO::Ref_Ptr<Resource_Set> set = Get_Initial_Resource_Set())
        set->Find_Font_By_Index(font, resource_index);
}
#pragma GCC diagnostic pop

} // namespace

// One array holds both size classes: pools 0 to 20 are short, 21 to 41 long.
Menu_Font_Cache::Menu_Font_Cache(Level* level) : m_level(level), m_pools(new Text_Pool[2 * Pool_Count]) {}

Menu_Font_Cache::~Menu_Font_Cache() { Clear(); }

u32 Menu_Font_Cache::Pool_Index(s32 font_index)
{
    // An index outside 0 to 20 falls into the last pool, so -1, 20 and 99 share pool 20.
    if (font_index < 0 || font_index >= s32(Pool_Count))
        return Pool_Count - 1;
    return u32(font_index);
}

Menu_Font_Cache::Text_Pool& Menu_Font_Cache::Pool(u32 size_class, s32 font_index)
{
    // A long text in font 3 gets pool 21 + 3 = 24.
    return m_pools[(size_class ? Pool_Count : 0) + Pool_Index(font_index)];
}

Font_Object* Menu_Font_Cache::Get_Text_Object(u32 length, float x, float y, u32 resource_index, s32 font_index)
{
    // Too long a text is only reported; it still gets a long node.
    if (length > Long_Text)
        JQZ_LOG_ERROR("Too long text given to Menu_Font_Cache, it's going to get cut");
    const u32 size_class = length <= Short_Text ? 0 : 1;
    Text_Pool& pool = Pool(size_class, font_index);
    // Equal counts mean that each living node is taken, so a new one is needed. Otherwise an older
    // node is reused, and resource_index is not applied to it.
    if (pool.in_use == pool.allocated) {
        if (pool.allocated >= Pool_Capacity) {
            JQZ_LOG_ERROR("Menu_Font_Cache: no more than %u texts of one size and font per step", Pool_Capacity);
            return nullptr;
        }
        if (!m_level || !m_level->m_minidex)
            return nullptr;
        Resource_Handle font;
        Find_Initial_Font(font, resource_index);
        const Font_Record* record = static_cast<const Font_Record*>(font.Value());
        m_level->m_minidex->Create_Font_Writer(pool.slots[pool.allocated], font, record,
                                               size_class ? Long_Text : Short_Text, Text_Render_Slot);
        // The count grows only once the slot is filled, so a failed creation leaves the pool
        // unchanged and the next call tries the same slot.
        if (!pool.slots[pool.allocated])
            return nullptr;
        ++pool.allocated;
    }
    Font_Object* node = pool.slots[pool.in_use++].Get();
    JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
    // Elements 12 and 13 are the translation; z keeps the identity's 0.
    m.m[12] = x;
    m.m[13] = y;
    node->Set_World_Matrix(m);
    return node;
}

void Menu_Font_Cache::Begin_Frame()
{
    // Only the counters restart; the nodes stay alive to be handed out again in the same order.
    for (u32 i = 0; i < 2 * Pool_Count; ++i)
        m_pools[i].in_use = 0;
}

void Menu_Font_Cache::Trim_Unused()
{
    for (u32 i = 0; i < 2 * Pool_Count; ++i) {
        Text_Pool& pool = m_pools[i];
        // With 5 alive and 3 taken, slots 4 and 3 are released. Going from the end keeps the
        // filled slots contiguous from 0.
        while (pool.allocated > pool.in_use)
            pool.slots[--pool.allocated].Reset();
    }
}

void Menu_Font_Cache::Clear()
{
    // The counters must be zeroed first, since trimming spares the nodes still counted as taken.
    Begin_Frame();
    Trim_Unused();
}

u32 Menu_Font_Cache::Get_In_Use(u32 size_class, s32 font_index) const
{
    return m_pools[(size_class ? Pool_Count : 0) + Pool_Index(font_index)].in_use;
}

u32 Menu_Font_Cache::Get_Allocated(u32 size_class, s32 font_index) const
{
    return m_pools[(size_class ? Pool_Count : 0) + Pool_Index(font_index)].allocated;
}

Font_Object* Menu_Font_Cache::Get_Taken(u32 size_class, s32 font_index, u32 i) const
{
    const Text_Pool& pool = m_pools[(size_class ? Pool_Count : 0) + Pool_Index(font_index)];
    // The bound is in_use, not allocated: slots between the two can hold nodes left from an
    // earlier step.
    return i < pool.in_use ? pool.slots[i].Get() : nullptr;
}
