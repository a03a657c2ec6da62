// Serialized_Value: a plain value that is also an element of a stored-data serializer.
#pragma once

#include "Base/Types.h"
#include "Persistence/Stored_Data_Serializer.h"

#include <cstring>
#include <type_traits>

namespace JQZ_Ombrelite_Jul_2007 {

/// Holds one value of a plain type T. Its bytes go into images as they are, so T must have no
/// padding; the value starts zeroed so that no unset byte ever reaches an image.
template <class T>
class Serialized_Value : public Stored_Data_Serializer::Serializable {
    static_assert(std::is_trivially_copyable_v<T>, "a serialized value is stored as its bytes");

public:
    /// Zero value, not registered.
    Serialized_Value() noexcept { std::memset(static_cast<void*>(&m_value), 0, sizeof(T)); }
    Serialized_Value(const Serialized_Value&) = delete;
    Serialized_Value& operator=(const Serialized_Value&) = delete;

    /// The value.
    const T& Get() const noexcept { return m_value; }
    /// Stores the value and, when registered, marks the serializer changed (every call).
    void Set(const T& value)
    {
        std::memcpy(static_cast<void*>(&m_value), &value, sizeof(T));
        if (m_serializer)
            m_serializer->Set_Changed(true);
    }
    /// Takes serializer, name (kept by pointer: it must outlive this) and version, sets the
    /// default without a change notification and adds itself to the serializer (when not null).
    void Register(Stored_Data_Serializer* serializer, const char* name, JQZ_ORVO::u32 version, const T& value)
    {
        m_serializer = serializer;
        m_name = name;
        m_version = version;
        std::memcpy(static_cast<void*>(&m_value), &value, sizeof(T));
        if (serializer)
            serializer->Add_Element(this);
    }

    const char* Get_Name() const override { return m_name; }
    JQZ_ORVO::u32 Get_Version() const override { return m_version; }
    JQZ_ORVO::u32 Get_Size() const override { return sizeof(T); }
    void Write(void* destination) const override { std::memcpy(destination, &m_value, sizeof(T)); }
    /// Takes the bytes only when both the size and the version are this holder's; no change
    /// notification.
    bool Read(const void* data, JQZ_ORVO::u32 size, JQZ_ORVO::u32 version) override
    {
        if (size != sizeof(T) || version != m_version)
            return false;
        if constexpr (std::is_same_v<T, bool>)
            m_value = *static_cast<const JQZ_ORVO::u8*>(data) != 0; // any other byte is no bool
        else
            std::memcpy(static_cast<void*>(&m_value), data, sizeof(T));
        return true;
    }

private:
    T m_value;
    Stored_Data_Serializer* m_serializer = nullptr;
    const char* m_name = nullptr;
    JQZ_ORVO::u32 m_version = 0;
};

/// A 16-byte block value (the unlock flags of the options).
struct Serialized_Block_16 {
    JQZ_ORVO::u8 m_bytes[16];
};

static_assert(sizeof(Serialized_Block_16) == 16, "a block value is 16 bytes");

} // namespace JQZ_Ombrelite_Jul_2007
