// Member_Info: per record type, the named and typed members that Lua tables fill by name.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "String/String.h"

#include <cstring>

/// What a member holds, and so which Lua type fills it.
enum Member_Type : JQZ_ORVO::u32 {
    Member_Type_Int = 0,    ///< number, truncated (int)
    Member_Type_Float = 1,  ///< number (float)
    Member_Type_Id = 2,     ///< string made a minimd5 id; "" gives 0 (u32)
    Member_Type_Bool = 3,   ///< boolean (bool)
    Member_Type_String = 4, ///< string (String)
    Member_Type_Vec3 = 5,   ///< Vec3 userdata (Vec3)
    Member_Type_Mtx44 = 6,  ///< Mtx44 userdata (Mtx44)
    Member_Type_Table = 7,  ///< nested table; no element type is supported, so it is only reported
};

/// The member descriptors of record type T: one global list, built by T's first constructor.
template <class T>
class Member_Info {
public:
    /// One member: its name, type code and place in the record.
    class Member_Variable_Base {
    public:
        Member_Variable_Base(const char* name, JQZ_ORVO::u32 type) : m_name(name), m_type(type) {}
        Member_Variable_Base(const Member_Variable_Base&) = delete;
        Member_Variable_Base& operator=(const Member_Variable_Base&) = delete;
        virtual ~Member_Variable_Base() = default;
        /// Copies *value (of the member's own type) into the member of record.
        virtual void Set(T& record, const void* value) const = 0;
        /// The type code.
        virtual JQZ_ORVO::u32 Get_Type() const { return m_type; }
        /// The name the Lua table uses.
        virtual const char* Get_Name() const { return m_name.C_Str(); }

    private:
        JQZ_ORVO::String m_name;
        JQZ_ORVO::u32 m_type;
    };

    /// A member of value type V.
    template <class V>
    class Simple_Member_Variable final : public Member_Variable_Base {
    public:
        Simple_Member_Variable(const char* name, JQZ_ORVO::u32 type, V T::*member)
            : Member_Variable_Base(name, type), m_member(member) {}
        void Set(T& record, const void* value) const override { record.*m_member = *static_cast<const V*>(value); }

    private:
        V T::*m_member;
    };

    using Member_List = JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Member_Variable_Base>>;

    /// True once T's members have been described (its first constructor does it).
    static bool Is_Described() { return Registry().m_described; }

    /// Marks T as described; the caller then adds T's members.
    static void Begin_Description() { Registry().m_described = true; }

    /// Appends a member descriptor.
    template <class V>
    static void Add(const char* name, JQZ_ORVO::u32 type, V T::*member)
    {
        Registry().m_members.Append(JQZ_ORVO::Owner_Ptr<Member_Variable_Base>(new Simple_Member_Variable<V>(name, type, member)));
    }

    /// The first member named name (byte-wise, case-sensitive), or null.
    static const Member_Variable_Base* Find(const char* name)
    {
        for (const JQZ_ORVO::Owner_Ptr<Member_Variable_Base>& member : Registry().m_members)
            if (std::strcmp(member->Get_Name(), name) == 0)
                return member.Get();
        return nullptr;
    }

private:
    struct Description {
        bool m_described = false;
        Member_List m_members;
    };
    // Made on first use: records may be built during static initialisation.
    static Description& Registry()
    {
        static Description description;
        return description;
    }
};
