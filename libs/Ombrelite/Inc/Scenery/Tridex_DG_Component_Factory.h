// The scene component factory: mesh entries of a description become the minidex's mesh nodes.
#pragma once

#include "Engine/DG_Factory.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Kind 200: a scene mesh; kind 205: a blended mesh; every other kind: nothing.
class Tridex_DG_Component_Factory final : public DG_Component_Factory {
public:
    void Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, Level* level, JQZ_ORVO::u32 kind,
                JQZ_ORVO::u32 value, JQZ_ORVO::u32 collection_id, JQZ_ORVO::u32 scene_data_id) override;
};

/// A new scene component factory.
JQZ_ORVO::Ref_Ptr<DG_Component_Factory> Create_Tridex_DG_Component_Factory();

} // namespace JQZ_Ombrelite_Jul_2007
