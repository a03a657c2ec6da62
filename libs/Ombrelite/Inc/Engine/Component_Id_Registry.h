// The engine-wide registry of component ids: numbers for component names, and fresh ids.
#pragma once

#include "Base/Types.h"

#include <string>
#include <unordered_map>

namespace JQZ_Ombrelite_Jul_2007 {

/// Ids start at 1 and are never handed out twice. Main thread only.
class Component_Id_Registry {
public:
    /// The id of a component name; a new name gets the next free id. Never fails.
    JQZ_ORVO::u32 Get_Id(const char* name);
    /// The next id not yet handed out, under no name.
    JQZ_ORVO::u32 New_Id() { return ++m_last_id; }
    /// The name an id was given by Get_Id, or null.
    const char* Get_Name(JQZ_ORVO::u32 id) const;

private:
    JQZ_ORVO::u32 m_last_id = 0;
    std::unordered_map<std::string, JQZ_ORVO::u32> m_ids;
    std::unordered_map<JQZ_ORVO::u32, std::string> m_names;
};

/// The process's registry, built on first use.
Component_Id_Registry& Get_Component_Id_Registry();

} // namespace JQZ_Ombrelite_Jul_2007
