// Component_Id_Registry: names are recorded both ways so that logs can show them.
#include "Engine/Component_Id_Registry.h"

namespace JQZ_Ombrelite_Jul_2007 {

JQZ_ORVO::u32 Component_Id_Registry::Get_Id(const char* name)
{
    auto found = m_ids.find(name);
    if (found != m_ids.end())
        return found->second;
    const JQZ_ORVO::u32 id = New_Id();
    m_ids.emplace(name, id);
    m_names.emplace(id, name);
    return id;
}

const char* Component_Id_Registry::Get_Name(JQZ_ORVO::u32 id) const
{
    auto found = m_names.find(id);
    return found != m_names.end() ? found->second.c_str() : nullptr;
}

Component_Id_Registry& Get_Component_Id_Registry()
{
    static Component_Id_Registry s_registry;
    return s_registry;
}

} // namespace JQZ_Ombrelite_Jul_2007
