// Lua_Accessor: binding members by name id and writing offered values into them.
#include "Game/Entities/Core/Lua_Accessor.h"

#include <cmath>
#include <cstdint>

using namespace JQZ_ORVO;

// Binds the raw addresses of an entity's members to name ids and writes offered values through
// them. The Add_ methods record an address with its kind, and Set_Attribute finds the record and
// passes the value to its Set, which switches on the value's kind first and the member's kind
// second. The address is kept as a bare pointer cast back by kind, so a bound member must stay in
// place for as long as its record is used.
void Lua_Accessor_Record::Set(const Lua_Attribute_Value& value) const
{
    switch (value.m_kind) {
    case Lua_Attribute_Value::kind_number: {
        const float number = value.m_number;
        switch (m_kind) {
        case kind_int: {
            // Out of range or NaN gives the processor's "integer indefinite", as a plain
            // conversion does on x86 (never undefined behaviour here).
            const float t = std::trunc(number);
            // The upper bound is exclusive because 2147483647 has no exact float; -2147483648
            // still fits, and NaN fails both comparisons.
            const bool fits = t >= -2147483648.0f && t < 2147483648.0f;
            *static_cast<s32*>(m_address) = fits ? static_cast<s32>(t) : INT32_MIN;
            break;
        }
        case kind_id: {
            const float t = std::trunc(number);
            const bool fits = t >= -9.2233720e18f && t < 9.2233720e18f;
            // Passing through 64 bits keeps the low 32, so -1 stores 0xFFFFFFFF. INT64_MIN has
            // zero low bits, so NaN and oversized numbers store 0.
            const s64 v = fits ? static_cast<s64>(t) : INT64_MIN;
            *static_cast<u32*>(m_address) = static_cast<u32>(static_cast<u64>(v));
            break;
        }
        case kind_float:
            *static_cast<float*>(m_address) = number;
            break;
        case kind_bool:
            *static_cast<bool*>(m_address) = number != 0.0f || number != number;
            break;
        }
        break;
    }
    case Lua_Attribute_Value::kind_id:
        if (m_kind == kind_id)
            *static_cast<u32*>(m_address) = value.m_id;
        else if (m_kind == kind_float)
            *static_cast<float*>(m_address) = static_cast<float>(value.m_id);
        break;
    case Lua_Attribute_Value::kind_bool:
        if (m_kind == kind_bool)
            *static_cast<bool*>(m_address) = value.m_bool != 0;
        break;
    default:
        break;
    }
}

void Lua_Accessor::Add(u32 name_id, void* member, Lua_Accessor_Record::Kind kind)
{
    m_map[name_id] = Ref_Ptr<Lua_Accessor_Record>(new Lua_Accessor_Record(name_id, member, kind));
}

void Lua_Accessor::Add_Int(u32 name_id, s32* member) { Add(name_id, member, Lua_Accessor_Record::kind_int); }
void Lua_Accessor::Add_Id(u32 name_id, u32* member) { Add(name_id, member, Lua_Accessor_Record::kind_id); }
void Lua_Accessor::Add_Float(u32 name_id, float* member) { Add(name_id, member, Lua_Accessor_Record::kind_float); }
void Lua_Accessor::Add_Bool(u32 name_id, bool* member) { Add(name_id, member, Lua_Accessor_Record::kind_bool); }

bool Lua_Accessor::Set_Attribute(u32 name_id, const Lua_Attribute_Value& value) const
{
    const Lua_Accessor_Record* accessor = Find(name_id);
    if (accessor == nullptr)
        return false;
    accessor->Set(value);
    // True means the name is bound, not that the member changed: a bool offered to a float member
    // is dropped by Set.
    return true;
}

const Lua_Accessor_Record* Lua_Accessor::Find(u32 name_id) const
{
    const auto it = m_map.find(name_id);
    return it == m_map.end() ? nullptr : it->second.Get();
}

void Lua_Accessor::Copy_Accessors(Pair* list, u32& count) const
{
    for (const auto& [name_id, accessor] : m_map) {
        // The count is the caller's running total, so several maps can fill one list of 128 in
        // turn.
        if (count >= max_copied)
            return;
        list[count].m_name_id = name_id;
        list[count].m_accessor = accessor;
        ++count;
    }
}
