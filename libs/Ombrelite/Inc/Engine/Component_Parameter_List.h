// Parameter lists: designers' parameters of a scene node, read from a 'CLDB' block by minimd5 id.
#pragma once

#include "Engine/Scene_Stream.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The {type, value} pair of one parameter entry.
struct Component_Parameter_Record {
    JQZ_ORVO::u32 m_type;  ///< 1, 3 (float) and 6 hold plain values; others hold stream references
    JQZ_ORVO::u32 m_value; ///< the value word
};

/// A node's parameters. Lookups search the root record's entries, then its child records depth
/// first; the first match wins. A list whose block has not arrived finds nothing.
class Component_Parameter_List {
public:
    /// An empty list (not set).
    Component_Parameter_List() = default;
    /// Holds the 'CLDB' block block_id of stream; set when the stream has a manifest.
    Component_Parameter_List(const void* manifest, Scene_Stream& stream, JQZ_ORVO::u32 block_id);

    /// True when the list came from a stream.
    bool Is_Set() const { return m_manifest != nullptr; }
    /// True when a parameter with id exists.
    bool Has(JQZ_ORVO::u32 id) const;
    /// The value word of parameter id (type not examined), or def.
    JQZ_ORVO::s32 Get_Int(JQZ_ORVO::u32 id, JQZ_ORVO::s32 def) const;
    /// The float of parameter id when it has type 3; def when absent or (with an error line) of
    /// another type.
    float Get_Float(JQZ_ORVO::u32 id, float def) const;
    /// The entry's {type, value}, or null.
    const Component_Parameter_Record* Get_Record(JQZ_ORVO::u32 id) const;
    /// The 'CLDB' block's handle.
    const Resource_Handle& Get_Handle() const { return m_handle; }

private:
    const void* m_manifest = nullptr;
    Resource_Handle m_handle;
    const Scene_Stream* m_stream = nullptr;
};

} // namespace JQZ_Ombrelite_Jul_2007
