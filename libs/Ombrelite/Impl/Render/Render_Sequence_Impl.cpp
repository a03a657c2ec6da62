// Render sequences: entries appended by the view manager, copied into the renderer's queue.
#include "Render/Render_Sequence.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Records the steps of a frame as a flat list of entries, in the order the calls were made. Each
// adding call appends one fresh entry, fills the fields of its own kind and leaves the others at
// their defaults, then returns the sequence so that calls can be chained. The variants taking an
// id look up a weak handle first and pass it to the handle variants. Entries are copied field by
// field, and a copy shares the callback object with its source.
void Render_Entry::Copy_From(const Render_Entry& other)
{
    if (&other == this)
        return;
    view.Copy_From(other.view);
    first_slot = other.first_slot;
    last_slot = other.last_slot;
    effect.Copy_From(other.effect);
    target_index = other.target_index;
    render_target.Copy_From(other.render_target);
    depth_buffer.Copy_From(other.depth_buffer);
    callback = other.callback;
}

namespace {

// Upper bound used when a view is added without a range, giving slots 0 to 0xFFFF.
constexpr u32 All_Slots = 0xFFFF;

class Render_Sequence_Impl final : public Render_Sequence {
public:
    ~Render_Sequence_Impl() override { Clear(); }

    Render_Sequence& Add_View_Range(u32 first_slot, const Weak_Handle<Tridex_View>& view, u32 last_slot) override
    {
        Render_Entry& entry = Append();
        entry.view.Copy_From(view);
        entry.first_slot = first_slot;
        entry.last_slot = last_slot;
        return *this;
    }
    Render_Sequence& Add_View(const Weak_Handle<Tridex_View>& view) override
    {
        return Add_View_Range(0, view, All_Slots);
    }
    Render_Sequence& Add_View_Range_By_Id(u32 view_id, u32 first_slot, u32 last_slot) override
    {
        Weak_Handle<Tridex_View> view;
        // An entry is appended whatever the lookup yields, so the sequence keeps its length and
        // order.
        Find_Component_Handle<Tridex_View>(view_id, view);
        return Add_View_Range(first_slot, view, last_slot);
    }
    Render_Sequence& Add_View_By_Id(u32 view_id) override { return Add_View_Range_By_Id(view_id, 0, All_Slots); }
    Render_Sequence& Add_Effect(const Weak_Handle<Full_Screen_Effect>& effect) override
    {
        Append().effect.Copy_From(effect);
        return *this;
    }
    Render_Sequence& Add_Effect_By_Id(u32 effect_id) override
    {
        Weak_Handle<Full_Screen_Effect> effect;
        Find_Component_Handle<Full_Screen_Effect>(effect_id, effect);
        return Add_Effect(effect);
    }
    Render_Sequence& Set_Render_Target(s32 target_index, const Weak_Handle<Render_Target>& target) override
    {
        // The index travels with the handle, so several targets take one entry each.
        Render_Entry& entry = Append();
        entry.target_index = target_index;
        entry.render_target.Copy_From(target);
        return *this;
    }
    Render_Sequence& Set_Depth_Buffer(const Weak_Handle<Depth_Buffer>& buffer) override
    {
        Append().depth_buffer.Copy_From(buffer);
        return *this;
    }
    Render_Sequence& Add_Callback(JQZ_ORVO::Ref_Ptr<Render_Callback> callback) override
    {
        Append().callback = std::move(callback);
        return *this;
    }
    // Drops the entries from the back, and with them their handles and callback references.
    void Clear() override
    {
        while (!m_entries.Is_Empty())
            m_entries.Pop_Back();
    }
    // A reference to the live list, not a snapshot: later additions and Clear show through it.
    const JQZ_ORVO::Vector<Render_Entry>& Get_Entries() const override { return m_entries; }

private:
    // The reference is meant to be used at once, since a further append may move the entries.
    Render_Entry& Append()
    {
        m_entries.Append(Render_Entry());
        return m_entries.Back();
    }

    JQZ_ORVO::Vector<Render_Entry> m_entries;
};

} // namespace

JQZ_ORVO::Ref_Ptr<Render_Sequence> Create_Render_Sequence_Impl()
{
    return JQZ_ORVO::Ref_Ptr<Render_Sequence>(new Render_Sequence_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007
