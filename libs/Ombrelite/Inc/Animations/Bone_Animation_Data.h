// Bone_Animation_Data: one animation record of an animation set seen through a counted interface.
#pragma once

#include "Animations/Bone_Frame.h"
#include "Animations/Bone_Parent_Table.h"
#include "Animations/Stream_Range.h"
#include "Containers/Ref_Counted.h"
#include "DS/Id_Binding_Map.h"
#include "Engine/Anim_Script_Format.h"

namespace JQZ_Core_Dec_2005 {

/// {begin, end} of a record's node ids.
struct Bone_Node_Id_Range {
    const JQZ_ORVO::u32* m_begin; ///< first id
    const JQZ_ORVO::u32* m_end;   ///< one past the last
};

/// {begin, end} of a record's events.
struct Bone_Event_Range {
    const JQZ_Ombrelite_Jul_2007::Anim_Event_Key* m_begin; ///< first event
    const JQZ_Ombrelite_Jul_2007::Anim_Event_Key* m_end;   ///< one past the last
};

/// Key-framed data of one skeleton animation.
class Bone_Animation_Data : public JQZ_ORVO::Ref_Counted {
public:
    /// Obsolete: the frames now live in clumps; asserts and returns an empty range.
    virtual Const_Bone_Frame_Range Frames() const = 0;
    /// Length in seconds.
    virtual float Length() const = 0;
    /// The skeleton's parent table.
    virtual Bone_Parent_Table Parents() const = 0;
    /// Ids of the scene nodes the bones drive, in bone order.
    virtual Bone_Node_Id_Range Node_Ids() const = 0;
    /// The animation's events.
    virtual Bone_Event_Range Events() const = 0;
};

/// Bone_Animation_Data over a checked animation record (see Anim_Check_Stm_Data) that outlives it.
class Bone_Animation_Data_Impl final : public Bone_Animation_Data {
public:
    /// Over record (not null).
    explicit Bone_Animation_Data_Impl(const JQZ_Ombrelite_Jul_2007::Bone_Animation_Record* record) : m_record(record) {}

    Const_Bone_Frame_Range Frames() const override;
    float Length() const override { return m_record->m_length; }
    Bone_Parent_Table Parents() const override
    {
        const Stream_Range<JQZ_ORVO::u32> r = m_record->Parents();
        return {r.m_begin, r.m_end};
    }
    Bone_Node_Id_Range Node_Ids() const override
    {
        const Stream_Range<JQZ_ORVO::u32> r = m_record->Node_Ids();
        return {r.m_begin, r.m_end};
    }
    Bone_Event_Range Events() const override
    {
        const Stream_Range<JQZ_Ombrelite_Jul_2007::Anim_Event_Key> r = m_record->Events();
        return {r.m_begin, r.m_end};
    }

    /// The handle on the record's block (unbound when built over a record directly).
    const JQZ_ORVO::Binding_Handle& Handle() const { return m_handle; }

private:
    JQZ_ORVO::Binding_Handle m_handle;
    const JQZ_Ombrelite_Jul_2007::Bone_Animation_Record* m_record;
};

/// Makes a Bone_Animation_Data_Impl over record and stores a counted reference to it in out.
void Create_Bone_Animation_Data(JQZ_ORVO::Ref_Ptr<Bone_Animation_Data>& out,
                                const JQZ_Ombrelite_Jul_2007::Bone_Animation_Record* record);

} // namespace JQZ_Core_Dec_2005
