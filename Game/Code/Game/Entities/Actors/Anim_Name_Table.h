// Anim_Name_Table: the names behind the minimd5 ids that game code gives animation scripts.
#pragma once

#include "Base/Types.h"

/// Animation scripts know their inputs, values and functions by name while game code passes minimd5
/// ids; each object kind registers the names it uses. Main thread only.
namespace Anim_Name_Table {

/// Names the table holds at most.
constexpr JQZ_ORVO::u32 Capacity = 512;

/// Keeps name (which must outlive the program, a literal) under its minimd5 id. Registering a name
/// again does nothing; false with an error line when the table is full or another name has its id.
bool Register(const char* name);
/// Register for each of count names; false when one was refused.
bool Register_All(const char* const* names, JQZ_ORVO::u32 count);
/// The name kept under id, or null.
const char* Find(JQZ_ORVO::u32 id);
/// True the first time id is reported as having no name (up to Capacity ids; later ones are never
/// reported), so a caller logs each unknown id once rather than every frame.
bool Report_Unknown(JQZ_ORVO::u32 id);

} // namespace Anim_Name_Table
