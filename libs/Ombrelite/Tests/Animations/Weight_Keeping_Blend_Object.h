// A blend mesh for tests that keeps the weights it is given, by the target ids 9 and 7 (the
// channels of Blend_Test_Block, in the other order).
#pragma once

#include "Scenery/Blend_Object.h"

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
