// Bone_Animation_Data_Impl: the accessors over an animation record.
#include "Animations/Bone_Animation_Data.h"

#include "Exceptions/Assert.h"

namespace JQZ_Core_Dec_2005 {

// Gives no frames: it asserts, and if execution continues past that, the caller gets an empty
// range.
Const_Bone_Frame_Range Bone_Animation_Data_Impl::Frames() const
{
    JQZ_ASSERT_MSG(false, "Not updated since bone data changed from array-array-of-frames into array-of-frame-clumps.");
    return {nullptr, nullptr};
}

void Create_Bone_Animation_Data(JQZ_ORVO::Ref_Ptr<Bone_Animation_Data>& out,
                                const JQZ_Ombrelite_Jul_2007::Bone_Animation_Record* record)
{
    // Replaces whatever out held; the record is handed on without being examined here.
    out.Reset(new Bone_Animation_Data_Impl(record));
}

} // namespace JQZ_Core_Dec_2005
