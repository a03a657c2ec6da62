// The engine's shader semantics: what each semantic's value function writes.
#include "Render/Parameter_Mapping_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

void Get_Engine_Parameter_Mappings(const Parameter_Mapping*& first, const Parameter_Mapping*& end)
{
    first = end = nullptr;
}

} // namespace JQZ_Ombrelite_Jul_2007
