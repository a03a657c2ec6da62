// The library's own path rules: "/" form, validation, resolution and the directory part.
#pragma once

#include <string>

namespace JQZ_ORVO {

/// The path with every "\" turned into "/": only for a root given to Create_File_System_IO (and
/// the current directory it is joined to); every other path must come in "/" form.
std::string To_Slash_Form(const char* path);

/// True when the path has no "\" and no run of more than two ".".
bool Is_Valid_Path(const char* path);

/// Throws Invalid_Path (the path) unless Is_Valid_Path.
void Validate_Path(const char* path);

/// True when a root given to Create_File_System_IO is relative to the current directory.
bool Is_Relative_Path(const char* path);

/// Resolves relative (in "/" form) against base, component by component: a drive ("x:")
/// replaces the base, ".." goes up (throws Invalid_Path at a root), an empty component cuts the
/// base back to its drive, "." is skipped, anything else is appended.
void Resolve_Path(std::string& base, const char* relative);

/// The fence of a file system's root: resolves path below root. It must be valid (no "\", no
/// "..."), and may not be absolute, name a drive or climb above root with "..", else Invalid_Path
/// (the path) is thrown before any file access. Returns the components joined by "/"
/// (empty for the root itself).
std::string Resolve_Below_Root(const char* path);

/// Splits path at its last "/" into directory and name; a ":" met first makes the whole path the
/// directory; with neither the whole path is the name.
void Split_Directory(const std::string& path, std::string& directory, std::string& name);

} // namespace JQZ_ORVO
