// Stored_Data_Serializer: named, versioned binary elements packed into one self-describing image.
#pragma once

#include "Base/Types.h"
#include "Containers/Array.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Packs registered elements into one image and reads such an image back by name, so that
/// elements can be added, dropped or resized between builds. Does not own its elements. Main
/// thread only.
class Stored_Data_Serializer {
public:
    /// One element of an image.
    class Serializable {
    public:
        virtual ~Serializable() = default;
        /// The element's zero-terminated name; null means not registered.
        virtual const char* Get_Name() const = 0;
        /// Version of the element's layout.
        virtual JQZ_ORVO::u32 Get_Version() const = 0;
        /// Offered the bytes stored under the element's name; true when it took them.
        virtual bool Read(const void* data, JQZ_ORVO::u32 size, JQZ_ORVO::u32 version) = 0;
        /// Writes exactly Get_Size() bytes at destination.
        virtual void Write(void* destination) const = 0;
        /// The element's byte size.
        virtual JQZ_ORVO::u32 Get_Size() const = 0;
    };

    /// Called with the user value when the changed flag goes from false to true.
    using Change_Callback = void (*)(JQZ_ORVO::u32 user_value);

    /// Longest element name, in bytes without the terminator.
    static constexpr JQZ_ORVO::u32 Max_Name_Length = 63;
    /// First word of every image.
    static constexpr JQZ_ORVO::u32 Image_Magic = 0x31337FAB;

    virtual ~Stored_Data_Serializer() = default;
    /// The changed flag (false at creation; reading never sets it).
    virtual bool Is_Changed() const = 0;
    /// Stores the flag and returns the previous one; false to true calls the change callback.
    virtual bool Set_Changed(bool changed) = 0;
    /// Installs the change callback (null: none) and its user value.
    virtual void Set_Change_Callback(Change_Callback callback, JQZ_ORVO::u32 user_value) = 0;
    /// Offers every element of the image to the element of that name; false for a damaged or
    /// foreign image (elements read before the damage keep what they took).
    virtual bool Read_All(const void* data, JQZ_ORVO::u32 size) = 0;
    /// As Read_All, for an image whose every element must be used: false also when an element
    /// of the image is not taken (unknown name, other version or size) or bytes follow the last
    /// element. Elements the image lacks keep their values.
    virtual bool Read_Whole(const void* data, JQZ_ORVO::u32 size) = 0;
    /// The image of every element, bucket by bucket.
    virtual JQZ_ORVO::Byte_Array Write_All() const = 0;
    /// The element registered under name, or null.
    virtual Serializable* Find_Element(const char* name) const = 0;
    /// Registers element under its name (a null name: nothing); an over-long or duplicate name
    /// is an assertion.
    virtual void Add_Element(Serializable* element) = 0;
};

/// Creates an empty serializer into out.
void Create_Stored_Data_Serializer(JQZ_ORVO::Owner_Ptr<Stored_Data_Serializer>& out);

} // namespace JQZ_Ombrelite_Jul_2007
