// The engine-wide registry of component ids: numbers for component names, and fresh ids.
#pragma once

#include "Base/Types.h"

#include <map>
#include <string>
#include <unordered_map>

namespace JQZ_Ombrelite_Jul_2007 {

/// Hands out component ids: named and anonymous ids share one counter that starts at 1, so ids
/// never collide and are never handed out twice (0 is never an id). Ids depend on the order of
/// first use, so they are never stored. Main thread only.
class Component_Id_Registry {
public:
    /// The id of a component name (case-sensitive); a new name gets the next free id. Never fails.
    JQZ_ORVO::u32 Get_Id(const char* name);
    /// The next id not yet handed out, under no name.
    JQZ_ORVO::u32 New_Id() { return m_next_id++; }
    /// The name an id was given by Get_Id, or null.
    const char* Get_Name(JQZ_ORVO::u32 id) const;

private:
    JQZ_ORVO::u32 m_next_id = 1;
    std::map<std::string, JQZ_ORVO::u32> m_ids; // byte-wise order of the names
    std::unordered_map<JQZ_ORVO::u32, std::string> m_names;
};

/// The process's registry, built on first use.
Component_Id_Registry& Get_Component_Id_Registry();

} // namespace JQZ_Ombrelite_Jul_2007
