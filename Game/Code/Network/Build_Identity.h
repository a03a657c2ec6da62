// Build_Identity: what a co-op peer must share with this program to step in lock-step with it.
#pragma once

#include <string>

/// The parts of a build identity. Two programs step alike only when every part is equal: the
/// architecture and the build kind change the floating-point code, the commit the game's rules,
/// the data digest the levels and their numbers, the run-time libraries the physics and maths.
struct Build_Identity_Parts {
    std::string m_architecture;
    std::string m_commit;
    std::string m_kind;
    std::string m_data;
    std::string m_libraries;
};

/// One line naming every part ("tessery x86_64 commit <c> kind <k> data <d> libs <l>"), with
/// empty parts shown as "unknown".
std::string Compose_Build_Identity(const Build_Identity_Parts& parts);

/// The digest of a data file: its size and CRC-32 ("<bytes>:<crc32 in hex>"). False when the
/// file cannot be read to its end (out is then "unreadable").
bool Data_File_Digest(const char* path, std::string& out);

/// The commit part of an identity: commit itself, or for a build with uncommitted changes
/// ("<commit>-modified") that followed by the digest of the program file at program_path, since
/// two such builds share the commit but not their code. A build from a tree whose history could
/// not be read ("no-git-history", "no-git-installed") is named alike by its program's digest.
std::string Commit_Identity(const std::string& commit, const char* program_path);

/// This program's parts: its architecture, the commit it was built from (with its own digest
/// when modified), its build kind
/// (sanitized builds named as such), the digest of the data file at data_path and the versions of
/// the shared libraries that take part in a step (Box2D, the C library's maths).
Build_Identity_Parts This_Build_Identity(const char* data_path);
