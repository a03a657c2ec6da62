// Menu_Font_Cache: the per-layer pools of text nodes that menu texts are drawn with, step by step.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Render/Font_Object.h"

#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {
class Level;
}

/// Two size classes (up to 128 and up to 1024 characters) of 21 pools (fonts 0 to 19, then the
/// default font -1). Each step: Begin_Frame, the drawing takes nodes in order, Trim_Unused deletes
/// the nodes no drawing took.
class Menu_Font_Cache {
public:
    static constexpr JQZ_ORVO::u32 Pool_Count = 21;
    static constexpr JQZ_ORVO::u32 Pool_Capacity = 512;
    static constexpr JQZ_ORVO::u32 Short_Text = 128;
    static constexpr JQZ_ORVO::u32 Long_Text = 1024;
    /// Render slot of menu texts: over the menus' boxes and icons.
    static constexpr JQZ_ORVO::u32 Text_Render_Slot = 12;

    /// The level's scene holds the nodes (not owned).
    explicit Menu_Font_Cache(JQZ_Ombrelite_Jul_2007::Level* level);
    ~Menu_Font_Cache();
    Menu_Font_Cache(const Menu_Font_Cache&) = delete;
    Menu_Font_Cache& operator=(const Menu_Font_Cache&) = delete;

    /// The next free node of the pool for length and font_index (-1 and 20 both the default),
    /// moved to (x, y, 0); nodes are made from the initial set's font entry resource_index. Null,
    /// with an error line, when the pool is full or no node can be made.
    JQZ_Ombrelite_Jul_2007::Font_Object* Get_Text_Object(JQZ_ORVO::u32 length, float x, float y,
                                                         JQZ_ORVO::u32 resource_index, JQZ_ORVO::s32 font_index);
    /// Every node becomes free for this step.
    void Begin_Frame();
    /// Deletes the nodes this step did not take, last first.
    void Trim_Unused();
    /// Deletes every node.
    void Clear();

    /// Nodes taken this step and nodes alive in pool (0 short, 1 long) for font_index.
    JQZ_ORVO::u32 Get_In_Use(JQZ_ORVO::u32 size_class, JQZ_ORVO::s32 font_index) const;
    JQZ_ORVO::u32 Get_Allocated(JQZ_ORVO::u32 size_class, JQZ_ORVO::s32 font_index) const;
    /// The i-th node taken this step from that pool; null past the taken ones.
    JQZ_Ombrelite_Jul_2007::Font_Object* Get_Taken(JQZ_ORVO::u32 size_class, JQZ_ORVO::s32 font_index,
                                                   JQZ_ORVO::u32 i) const;

private:
    struct Text_Pool {
        JQZ_ORVO::u32 in_use = 0;
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object> slots[Pool_Capacity];
        JQZ_ORVO::u32 allocated = 0;
    };
    static JQZ_ORVO::u32 Pool_Index(JQZ_ORVO::s32 font_index);
    Text_Pool& Pool(JQZ_ORVO::u32 size_class, JQZ_ORVO::s32 font_index);

    JQZ_Ombrelite_Jul_2007::Level* m_level;
    std::unique_ptr<Text_Pool[]> m_pools; // [size class * Pool_Count + pool]
};
