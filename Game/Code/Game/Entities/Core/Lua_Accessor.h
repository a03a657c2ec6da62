// Lua_Accessor: an entity's table from property name ids to its members, set by name.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

#include <map>

/// A value offered to a property: a number, an id or a bool.
struct Lua_Attribute_Value {
    enum Kind : JQZ_ORVO::u32 { kind_number = 0, kind_id = 1, kind_bool = 2 };
    JQZ_ORVO::u32 m_kind;
    union {
        float m_number;
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::u8 m_bool;
    };

    static Lua_Attribute_Value Number(float v) { Lua_Attribute_Value r{}; r.m_kind = kind_number; r.m_number = v; return r; }
    static Lua_Attribute_Value Id(JQZ_ORVO::u32 v) { Lua_Attribute_Value r{}; r.m_kind = kind_id; r.m_id = v; return r; }
    static Lua_Attribute_Value Bool(bool v) { Lua_Attribute_Value r{}; r.m_kind = kind_bool; r.m_bool = v ? 1 : 0; return r; }
};
static_assert(sizeof(Lua_Attribute_Value) == 8, "an offered value is a kind and four bytes");

/// One bound member: its name id, its address and its kind.
class Lua_Accessor_Record : public JQZ_ORVO::Ref_Counted {
public:
    enum Kind : JQZ_ORVO::u32 { kind_int = 1, kind_id = 2, kind_float = 3, kind_bool = 4 };

    Lua_Accessor_Record(JQZ_ORVO::u32 name_id, void* address, Kind kind)
        : m_name_id(name_id), m_address(address), m_kind(kind) {}

    /// Writes value into the member as the two kinds say (unsupported pairs change nothing).
    void Set(const Lua_Attribute_Value& value) const;

    JQZ_ORVO::u32 m_name_id;
    void* m_address;
    Kind m_kind;
};

/// The property map of one entity, ordered by name id.
class Lua_Accessor {
public:
    /// A (name id, accessor) pair as Copy_Accessors hands them out.
    struct Pair {
        JQZ_ORVO::u32 m_name_id;
        JQZ_ORVO::Ref_Ptr<Lua_Accessor_Record> m_accessor;
    };
    /// Most pairs a caller's list holds.
    static constexpr JQZ_ORVO::u32 max_copied = 128;

    /// Bind a member of that kind under the name id, replacing an earlier binding.
    void Add_Int(JQZ_ORVO::u32 name_id, JQZ_ORVO::s32* member);
    void Add_Id(JQZ_ORVO::u32 name_id, JQZ_ORVO::u32* member);
    void Add_Float(JQZ_ORVO::u32 name_id, float* member);
    void Add_Bool(JQZ_ORVO::u32 name_id, bool* member);

    /// Writes the value into the member bound to name id; false (nothing written) when none is.
    bool Set_Attribute(JQZ_ORVO::u32 name_id, const Lua_Attribute_Value& value) const;
    /// The accessor of name id, or null.
    const Lua_Accessor_Record* Find(JQZ_ORVO::u32 name_id) const;
    /// Appends every pair in name-id order to list (holding count entries) while fewer than
    /// max_copied are there.
    void Copy_Accessors(Pair* list, JQZ_ORVO::u32& count) const;
    /// Forgets every binding.
    void Clear() { m_map.clear(); }
    /// Bound names.
    JQZ_ORVO::u32 Get_Count() const { return static_cast<JQZ_ORVO::u32>(m_map.size()); }

private:
    void Add(JQZ_ORVO::u32 name_id, void* member, Lua_Accessor_Record::Kind kind);

    std::map<JQZ_ORVO::u32, JQZ_ORVO::Ref_Ptr<Lua_Accessor_Record>> m_map;
};
