// The parameter mapping: shader semantics tied to a kind and the value function that computes them.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Tridex_Object;
class Fog_Control;

/// One 16-byte row of a parameter block.
struct Parameter_Row {
    float v[4];
};

static_assert(sizeof(Parameter_Row) == 16, "a parameter row is four floats");

/// Writes a semantic's value for the drawable into the rows [first, end); it writes no row
/// outside that range (matrices row by row, row vectors).
using Parameter_Apply = void (*)(const Tridex_Object& object, Parameter_Row* first, Parameter_Row* end);

/// When a semantic's value changes, which decides the parameter group it is filed into.
enum Parameter_Kind : JQZ_ORVO::u32 {
    Parameter_Kind_View = 0,     ///< depends on the camera, the targets or global tweakables
    Parameter_Kind_Unused = 1,   ///< a group no semantic uses
    Parameter_Kind_Object = 2,   ///< depends on the drawable
    Parameter_Kind_Material = 3, ///< unknown semantic: the effect's own constant, set from material data
};

/// One entry of the mapping; the game's tables are arrays of these.
struct Parameter_Mapping {
    /// The semantic's name (static text).
    const char* name;
    /// minimd5 of the name; 0 until the mappings are initialised.
    JQZ_ORVO::u32 id;
    /// A Parameter_Kind.
    JQZ_ORVO::u32 kind;
    /// The value function, or null.
    Parameter_Apply apply;
};

static_assert(sizeof(Parameter_Mapping) == JQZ_ORVO::By_Pointer_Size(16, 24), "{name, id, kind, function}");

/// Appends [first, end) after the entries already there (the engine's own come first). Only
/// before Initialize_Parameter_Mappings; afterwards it is an assertion failure.
void Add_Parameter_Mappings(const Parameter_Mapping* first, const Parameter_Mapping* end);

/// Freezes the mapping and computes every entry's id (the game renderer's constructor does this).
void Initialize_Parameter_Mappings();

/// The value function of the first entry with id, or null. Only after initialisation.
Parameter_Apply Find_Parameter_Apply(JQZ_ORVO::u32 id);

/// The kind of the first entry with id, or Parameter_Kind_Material. Only after initialisation.
JQZ_ORVO::u32 Find_Parameter_Kind(JQZ_ORVO::u32 id);

/// Deletes the mapping (the game renderer's destructor does this); the next use starts afresh.
void Shutdown_Parameter_Mappings();

/// True between Initialize_Parameter_Mappings and Shutdown_Parameter_Mappings.
bool Are_Parameter_Mappings_Initialized();

/// Makes fog the source of "FOG_COEFF" and "FOG_COLOR" (an unowned pointer, never cleared by the
/// mapping: the renderer sets it for every view that shows a scene).
void Set_Fog_Source(const Fog_Control* fog);

/// The fog source, or null.
const Fog_Control* Get_Fog_Source();

} // namespace JQZ_Ombrelite_Jul_2007
