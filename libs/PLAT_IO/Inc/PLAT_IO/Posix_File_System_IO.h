// The file system on POSIX calls: a rooted view of the disk with the library's path rules.
#pragma once

#include "Files/File_System.h"

#include <string>

namespace JQZ_PLAT_IO_Dec_2005 {

/// Paths below the root only; "\" and "/" both separate; where the exact name is missing, a name
/// that differs only in letter case is used (data made on a case-insensitive file system).
class Posix_File_System_IO : public JQZ_ORVO::File_System_IO {
public:
    explicit Posix_File_System_IO(std::string root) : m_root(std::move(root)) {}

    const char* Get_Root() const override { return m_root.c_str(); }
    void Change_Dir(const char* path) override;
    const char* Next_Entry(const char* name) override;
    bool Exists(const char* path) override;
    bool Is_Dir(const char* path) override;

    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_I> Open_Read(const char* path) override;
    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_O> Open_Write(const char* path) override;
    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_O> Create_Write(const char* path) override;
    void Create_Dir(const char* path) override;
    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_IO> Open_Read_Write(const char* path) override;
    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_IO> Create_Read_Write(const char* path) override;

    /// The path on disk of an argument: below the root, with letter case matched to the disk.
    std::string Full_Path(const char* path) const;

private:
    std::string m_root;  // "/" form, no trailing "/"
    std::string m_entry; // the name Next_Entry returned last
};

/// A file system rooted at path (relative paths start at the current directory); an empty path
/// throws Invalid_Path.
JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_System_IO> Create_File_System_IO(const char* path);

} // namespace JQZ_PLAT_IO_Dec_2005
