// Render sequences: the ordered entries (views, effects, target changes, callbacks) of a frame.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Render/Full_Screen_Effect.h"
#include "Render/Render_Target.h"
#include "Render/Tridex_View.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Called by the renderer with a pointer to a 32-bit zero.
class Render_Callback : public JQZ_ORVO::Ref_Counted {
public:
    virtual void Call(JQZ_ORVO::s32* context) = 0;
};

/// One step of a sequence: exactly one of its kinds is set by the operation that added it.
/// Copies join the handle rings of the components, so a destroyed component empties them all.
struct Render_Entry {
    Render_Entry() = default;
    Render_Entry(const Render_Entry& other) { Copy_From(other); }
    Render_Entry& operator=(const Render_Entry& other)
    {
        Copy_From(other);
        return *this;
    }

    Weak_Handle<Tridex_View> view;
    JQZ_ORVO::u32 first_slot = 0; ///< inclusive range of render slots the view entry draws
    JQZ_ORVO::u32 last_slot = 0;
    Weak_Handle<Full_Screen_Effect> effect;
    JQZ_ORVO::s32 target_index = 0;
    Weak_Handle<Render_Target> render_target;
    Weak_Handle<Depth_Buffer> depth_buffer;
    JQZ_ORVO::Ref_Ptr<Render_Callback> callback;

private:
    void Copy_From(const Render_Entry& other);
};

/// A counted list of entries; each adding operation appends one and returns the sequence.
class Render_Sequence : public JQZ_ORVO::Ref_Counted {
public:
    /// A view over the slots first_slot to last_slot.
    virtual Render_Sequence& Add_View_Range(JQZ_ORVO::u32 first_slot, const Weak_Handle<Tridex_View>& view,
                                            JQZ_ORVO::u32 last_slot) = 0;
    /// A view over every slot (0 to 65535).
    virtual Render_Sequence& Add_View(const Weak_Handle<Tridex_View>& view) = 0;
    /// The view registered under view_id (none: an empty entry).
    virtual Render_Sequence& Add_View_Range_By_Id(JQZ_ORVO::u32 view_id, JQZ_ORVO::u32 first_slot,
                                                  JQZ_ORVO::u32 last_slot) = 0;
    virtual Render_Sequence& Add_View_By_Id(JQZ_ORVO::u32 view_id) = 0;
    virtual Render_Sequence& Add_Effect(const Weak_Handle<Full_Screen_Effect>& effect) = 0;
    virtual Render_Sequence& Add_Effect_By_Id(JQZ_ORVO::u32 effect_id) = 0;
    /// Binds target to slot target_index.
    virtual Render_Sequence& Set_Render_Target(JQZ_ORVO::s32 target_index, const Weak_Handle<Render_Target>& target) = 0;
    virtual Render_Sequence& Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) = 0;
    virtual Render_Sequence& Add_Callback(JQZ_ORVO::Ref_Ptr<Render_Callback> callback) = 0;
    /// Destroys every entry, last first; the storage stays.
    virtual void Clear() = 0;

    /// The entries in order.
    virtual const JQZ_ORVO::Vector<Render_Entry>& Get_Entries() const = 0;
};

/// A new, empty sequence.
JQZ_ORVO::Ref_Ptr<Render_Sequence> Create_Render_Sequence_Impl();

} // namespace JQZ_Ombrelite_Jul_2007
