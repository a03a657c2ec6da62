// Shader records: an effect with its parameters filed into four groups by the kind of their semantic.
#pragma once

#include "Containers/Vector.h"
#include "D3D9/D3DX9.h"
#include "Render/Parameter_Mapping_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Parameter_Block;

/// One effect parameter with a semantic: where its value lives in its group's block and what
/// computes it.
struct Shader_Parameter {
    JQZ_ORVO::u32 id;     ///< minimd5 of the semantic; a group's records are sorted by it
    D3DXHANDLE handle;    ///< the effect's parameter
    JQZ_ORVO::u32 type;   ///< D3DXPARAMETER_TYPE
    JQZ_ORVO::u32 offset; ///< byte offset in the group's block, 16-byte aligned
    JQZ_ORVO::u32 bytes;  ///< the effect parameter's size in bytes
    JQZ_ORVO::u32 kind;   ///< Parameter_Kind of the semantic (the group)
    Parameter_Apply apply; ///< the value function, or null
    JQZ_ORVO::u8 enabled;  ///< handed to the effect when set
    JQZ_ORVO::u8 reserved[3];
};

static_assert(sizeof(Shader_Parameter) == JQZ_ORVO::By_Pointer_Size(32, 48), "a parameter binding row");

/// The records of one group and the byte size of its block.
struct Parameter_Group {
    Shader_Parameter* first = nullptr;
    Shader_Parameter* end = nullptr;
    JQZ_ORVO::u32 block_bytes = 0;
};

/// What the shader block manager makes of an effect.
struct Shader_Record {
    Shader_Record() = default;
    Shader_Record(const Shader_Record&) = delete;
    Shader_Record& operator=(const Shader_Record&) = delete;
    /// Frees the view block and releases the effect.
    ~Shader_Record();

    ID3DXEffect* effect = nullptr; ///< one reference held
    /// By kind: 0 per view, 1 unused, 2 per object, 3 material data.
    Parameter_Group groups[4];
    /// Group 0's block, refilled whenever the effect begins.
    Parameter_Block* view_block = nullptr;
    /// Every group's records (the groups point into it).
    JQZ_ORVO::Vector<Shader_Parameter> parameters;
};

/// The largest parameter taken, in 16-byte rows: a shader model 3 stage has 256 constant rows.
constexpr JQZ_ORVO::u32 Max_Parameter_Rows = 256;

/// Makes shader the record of effect (holding a reference): every parameter with a semantic is
/// looked up in the parameter mapping (which must be initialised), filed into the group of its
/// kind with whole 16-byte rows at 16-byte aligned offsets, and each group sorted by id; the view
/// block is made. A parameter larger than Max_Parameter_Rows rows is left out with a log line.
void Bind_Shader_Effect(Shader_Record& shader, ID3DXEffect* effect);

/// The byte size of the shader's group (0 for a group past 3).
JQZ_ORVO::u32 Get_Parameter_Group_Size(const Shader_Record& shader, JQZ_ORVO::u32 group);

/// The first record of the group whose id is not below id (by bisection); end when none.
const Shader_Parameter* Find_Shader_Parameter(const Parameter_Group& group, JQZ_ORVO::u32 id);

/// Refills block from the group's value functions for object and marks each record written
/// as enabled. A record of 24, 36 or 108 bytes gets 12 of every 16 bytes its function writes
/// (three-float rows packed); any other gets whole rows, one per 16 bytes of its size (at least
/// one), written in place. A record that does not fit inside the block is left alone.
void Fill_Parameter_Group(const Parameter_Group& group, const Tridex_Object& object, Parameter_Block* block);

} // namespace JQZ_Ombrelite_Jul_2007
