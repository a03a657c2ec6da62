// Scripted resources: resource scripts that list a set's contents with add_resource.
#pragma once

#include "Base/Types.h"
#include "DS/Id_Hash_Map.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Script_Instance.h"

/// Maps the mapping ids that resource scripts give their assets to the assets' file ids.
class Scripted_Resource_Mapper : public JQZ_Ombrelite_Jul_2007::Resource_Mapper {
public:
    /// Room for 8 mappings: 15 buckets.
    Scripted_Resource_Mapper() : m_ids(15) {}
    /// The file id stored for the mapping id; an unmapped id is a fatal report (0 when ignored).
    JQZ_ORVO::u32 Map(JQZ_ORVO::u32 mapping_id) override;
    /// Stores file_id under mapping_id, replacing an earlier one.
    void Set(JQZ_ORVO::u32 mapping_id, JQZ_ORVO::u32 file_id) { m_ids.Insert(mapping_id, file_id) = file_id; }
    /// True when mapping_id has a file id.
    bool Has(JQZ_ORVO::u32 mapping_id) const { return m_ids.Find(mapping_id) != nullptr; }

private:
    JQZ_ORVO::Id_Hash_Map<JQZ_ORVO::u32> m_ids;
};

/// The instance that runs a resource script: its add_resource requests into the set and maps
/// into the mapper.
class Scripted_Resources : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    Scripted_Resources(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set,
                       JQZ_ORVO::Ref_Ptr<Scripted_Resource_Mapper> mapper)
        : m_set(std::move(set)), m_mapper(std::move(mapper))
    {
    }
    /// RES_PROTO, RES_PARTICLE, RES_BLEND_ANIM and add_resource.
    void Register_Functions(lua_State* state) override;

private:
    static int Add_Resource(lua_State* state, int arg_count, JQZ_Ombrelite_Jul_2007::Script_Instance* instance);

    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> m_set;
    JQZ_ORVO::Ref_Ptr<Scripted_Resource_Mapper> m_mapper;
};
