// A blend mesh for tests that keeps the weights it is given, by the target ids 9 and 7 (the
// channels of Blend_Test_Block, in the other order).
#pragma once

#include "Blend_Test_Block.h"

#include "Animations/Blend_Animation_Data.h"
#include "Animations/Blend_Animator.h"
#include "Engine/Component_Id_Registry.h"
#include "Scenery/Blend_Object.h"

#include <memory>
#include <vector>

class Weight_Keeping_Blend_Object final : public JQZ_Ombrelite_Jul_2007::Blend_Object {
public:
    Weight_Keeping_Blend_Object(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id) : Blend_Object(system_id) { Set_Id(id, this); }
    ~Weight_Keeping_Blend_Object() override { Leave(); }
    void Set_Weights(const float* begin, const float* end) override { m_weights.assign(begin, end); }
    JQZ_ORVO::u32 Get_Target_Count() const override { return 2; }
    JQZ_Ombrelite_Jul_2007::Blend_Target_Id_Range Get_Target_Ids() const override { return {m_ids, m_ids + 2}; }
    void Set_Hidden(bool) override {}
    void Set_Item_Word(JQZ_ORVO::u32) override {}
    void Set_Item_Byte(JQZ_ORVO::u8) override {}
    void Set_World_Matrix(const JQZ_ORVO::Mtx44&) override {}
    JQZ_ORVO::u32 m_ids[2] = {9, 7};
    std::vector<float> m_weights;
};

/// A real animator playing block over a new weight-keeping mesh in the graph of system_id; the mesh
/// is kept in targets, which must outlive the animator's use of it.
inline void Animate_Weight_Keeping_Mesh(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator>& out,
                                        JQZ_ORVO::u32 system_id, Blend_Test_Block& block,
                                        std::vector<std::unique_ptr<Weight_Keeping_Blend_Object>>& targets)
{
    using namespace JQZ_Ombrelite_Jul_2007;
    targets.push_back(std::make_unique<Weight_Keeping_Blend_Object>(system_id, Get_Component_Id_Registry().New_Id()));
    Weak_Handle<Blend_Object> handle;
    Find_Blend_Object_Handle(targets.back()->Get_Id(), handle);
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data;
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, &block.Block(), Blend_Test_Block::Bytes);
    Create_Blend_Animator(out, handle, data);
}
