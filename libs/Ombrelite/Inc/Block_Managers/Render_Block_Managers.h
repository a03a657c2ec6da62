// Managers of the stream's render resources: textures, effects with their parameter groups, and
// materials bound to their effect.
#pragma once

#include "D3D9/D3DX9.h"
#include "Mem/Stream_Arena.h"
#include "Render/Shader_Record.h"
#include "Streamer/Block_Manager.h"

#include <map>
#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

struct Parameter_Block;
struct Texture_Binding;

/// One effect constant a material sets: the semantic, the value's size and where the value lies
/// inside the material's payload.
struct Material_Value {
    JQZ_ORVO::u32 semantic_id; ///< minimd5 of the semantic
    JQZ_ORVO::u32 bytes;       ///< the value's size, 1 to Max_Parameter_Rows rows
    JQZ_ORVO::u32 word;        ///< not read
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u8> value;
};

static_assert(sizeof(Material_Value) == 16, "a material value entry is 16 bytes");

/// The texture bound in place of a missing one (16 x 16, 5 levels, 16-bit) on the process-wide
/// device: made by the first texture manager, released with the last. No reference for the caller.
IDirect3DTexture9* Get_Placeholder_Texture();

/// True when slot is the texture pointer of a live 'TEX ' block (what a material's texture
/// binding links to).
bool Is_Live_Texture_Slot(const void* slot);

/// 'TEX ': an image file (DDS) becomes a managed texture; the object is the address of the
/// manager's texture pointer for the block. Image headers are checked by the reader; a file it
/// refuses, or a resource type that is no texture, refuses the block.
class Texture_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    /// Makes the placeholder texture on the process-wide device when there is none yet.
    Texture_Block_Manager();
    ~Texture_Block_Manager() override;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

    JQZ_ORVO::u32 Allocations() const { return m_allocations; }
    JQZ_ORVO::u32 Creations() const { return m_creations; }
    JQZ_ORVO::u32 Releases() const { return m_releases; }

private:
    /// One reference each; the slots are the blocks' objects, so they live in the stream arena.
    std::map<JQZ_ORVO::u32, IDirect3DBaseTexture9*, std::less<JQZ_ORVO::u32>,
             JQZ_ORVO::Stream_Arena_Allocator<std::pair<const JQZ_ORVO::u32, IDirect3DBaseTexture9*>>>
        m_textures;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Stream_Bytes> m_staging;
    JQZ_ORVO::u32 m_allocations = 0;
    JQZ_ORVO::u32 m_creations = 0;
    JQZ_ORVO::u32 m_releases = 0;
};

/// The object of an 'SHDR' block: a shader record with the block's shader id (in the stream
/// arena, since links name it).
struct Shader_Data : Shader_Record, JQZ_ORVO::Stream_Arena_Object {
    JQZ_ORVO::u32 shader_id = 0;
};

/// 'SHDR': effect text becomes an effect whose parameters are filed into their groups. The
/// process-wide shader manager while it lives. The effect text must lie inside the payload and
/// compile; the parameter mapping must be initialised.
class Shader_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    Shader_Block_Manager();
    ~Shader_Block_Manager() override;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

    /// True when shader is a live record of any shader manager (every stream has its own).
    static bool Is_Live_Shader(const void* shader);
    /// The process-wide shader manager, or null.
    static Shader_Block_Manager* Get();

private:
    std::map<JQZ_ORVO::u32, std::unique_ptr<Shader_Data>> m_shaders;
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Stream_Bytes> m_staging;
};

/// What a material block's object points at.
struct Material_Data {
    Parameter_Block* parameters = nullptr; ///< the shader's group 1 block, or null
    const JQZ_ORVO::u8* payload = nullptr;
    JQZ_ORVO::u32 value_a = 0;
    JQZ_ORVO::u32 value_b = 0;
    /// The textures the material binds, inside its payload: [first, end), possibly empty.
    const Texture_Binding* first_texture = nullptr;
    const Texture_Binding* end_texture = nullptr;
    /// The effect constants the material sets, inside its payload: [first, end), possibly empty.
    const Material_Value* first_value = nullptr;
    const Material_Value* end_value = nullptr;
};

/// The material of a live material block whose object is object; else null.
const Material_Data* Find_Live_Material(const void* object);

/// When object is the object of a live material block, its payload range; else false.
bool Find_Material_Payload(const void* object, const JQZ_ORVO::u8*& begin, const JQZ_ORVO::u8*& end);

/// A new parameter block of the given group of the shader a material payload links to (word 9),
/// or null when that link names no live shader block.
Parameter_Block* Create_Material_Group_Block(const JQZ_ORVO::u8* payload, JQZ_ORVO::u32 size, JQZ_ORVO::u32 group);

/// 'MAT ': binds a material to the shader its word 9 links to. A link that names no shader of
/// the process-wide shader manager refuses the block; a null link is logged and leaves the
/// material without parameters. Words 15 and 16 (bytes 60 to 67), when the payload holds them
/// and they are not null, are the begin and end of the material's texture bindings: 16-byte
/// entries {semantic id, class 4, texture type 5 to 9, link to a 'TEX ' block}. Words 12 and 13
/// (bytes 48 to 55), when the payload holds them and they are not null, are the begin and end of
/// its values: 16-byte Material_Value entries whose values lie inside the payload. A list or a
/// value that does not lie whole and aligned inside the payload, or a value of no bytes or more
/// than Max_Parameter_Rows rows, refuses the block.
class Material_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    /// The object is the record's Material_Data.
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

private:
    /// In the stream arena: links name its data.
    struct Record : JQZ_ORVO::Stream_Arena_Object {
        Record() = default;
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record();
        Material_Data data;
        JQZ_ORVO::Stream_Bytes staging; ///< the payload, for the record's whole life
    };
    std::map<JQZ_ORVO::u32, std::unique_ptr<Record>> m_materials;
};

} // namespace JQZ_Ombrelite_Jul_2007
