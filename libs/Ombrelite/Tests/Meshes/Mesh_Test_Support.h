// Test support for device data: packed streams loaded through the real streamer onto a device.
#pragma once

#include "Core/Scratch_Folder.h"
#include "Stream_Test_Support.h"

#include "Block_Managers/Device_Block_Managers.h"
#include "D3D9/D3D9.h"
#include "Render/Device_Holder.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Engine/Scene_Stream.h"
#include "Scenery/Minidex.h"
#include "Scenery/Tridex_Object_Source.h"
#include "Streaming/Streaming_Database.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <string>
#include <vector>

namespace Mesh_Test {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using namespace JQZ_Ombrelite_Jul_2007;

/// Loads every block of a packed stream on the process-wide device and waits until each is ready
/// or refused. The parameter mapping is initialised for the loader's life.
class Stream_Loader {
public:
    Stream_Loader()
    {
        Shutdown_Parameter_Mappings();
        Initialize_Parameter_Mappings();
    }
    ~Stream_Loader()
    {
        m_handles.clear();
        m_streamer.Reset();
        Shutdown_Parameter_Mappings();
    }

    /// Loads stream.dat; false when some block neither finished nor failed in time.
    bool Load(const JQZ_Packer::Pack_Result& packed)
    {
        m_packed = packed;
        m_streamer = Load_Stream_File("stream.dat");
        m_handles.assign(packed.m_blocks.size(), {});
        for (size_t i = 0; i < m_handles.size(); ++i)
            JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_streamer, m_handles[i], packed.m_blocks[i].m_id, 0);
        return Stream_Test::Pump(*m_streamer, [&] {
            for (size_t i = 0; i < m_handles.size(); ++i) {
                const u32 s = State(i);
                if (s != JQZ_Streamer_Nov_2004::Block_State_Ready && s != JQZ_Streamer_Nov_2004::Block_State_Failed)
                    return false;
            }
            return true;
        });
    }

    /// The index of the block named name.
    size_t Index(const std::string& name) const
    {
        for (size_t i = 0; i < m_packed.m_blocks.size(); ++i)
            if (m_packed.m_blocks[i].m_name == name)
                return i;
        ADD_FAILURE() << "no block " << name;
        return 0;
    }
    u32 State(size_t i) const { return m_streamer->Get_Block_State(m_packed.m_blocks[i].m_id); }
    bool Ready(const std::string& name) const
    {
        return State(Index(name)) == JQZ_Streamer_Nov_2004::Block_State_Ready;
    }
    /// The block id of the block named name.
    u32 Id(const std::string& name) const { return m_packed.m_blocks[Index(name)].m_id; }
    JQZ_Streamer_Nov_2004::Streamer& Get_Streamer() const { return *m_streamer; }
    template <class T>
    T* Object(const std::string& name) const
    {
        return static_cast<T*>(m_handles[Index(name)].Value());
    }

private:
    JQZ_Packer::Pack_Result m_packed;
    JQZ_ORVO::Owner_Ptr<JQZ_Streamer_Nov_2004::Streamer> m_streamer;
    std::vector<JQZ_Streamer_Nov_2004::Resource_Handle> m_handles;
};

/// The loader's stream as the scene reads it: blocks by id, payloads by object.
class Loader_Scene_Stream : public Scene_Stream {
public:
    Loader_Scene_Stream(Stream_Loader& loader, const JQZ_Packer::Pack_Result& packed)
        : m_loader(loader), m_packed(packed) {}
    void Get_Typed_Block(Resource_Handle& handle, u32 block_id, u32 tag) override
    {
        JQZ_Streamer_Nov_2004::Get_Typed_Block(m_loader.Get_Streamer(), handle, block_id, tag);
    }
    bool Find_Payload(const void* object, Block_Payload& out) const override
    {
        // Device blocks free their payload once their object exists, and a later block may be given
        // the same memory: a payload counts only for a block whose object it is.
        for (const auto& block : m_packed.m_blocks) {
            const JQZ_Streamer_Nov_2004::Block_Payload p = m_loader.Get_Streamer().Get_Block_Payload(block.m_id);
            if (object && p.m_begin == object && m_loader.Object<const void>(block.m_name) == object) {
                out = {p.m_begin, p.m_end, m_loader.Get_Streamer().Get_Block_Tag(block.m_id)};
                return true;
            }
        }
        return false;
    }
    const void* Get_Master_Manifest() const override { return nullptr; }

private:
    Stream_Loader& m_loader;
    const JQZ_Packer::Pack_Result& m_packed;
};

/// A fresh working directory for the scope's life (the loader opens files below it).
class Scratch_Dir {
public:
    Scratch_Dir() : m_old(std::filesystem::current_path()), m_dir("tessery_mesh_")
    {
        if (m_dir.Is_Made())
            std::filesystem::current_path(m_dir.Path());
    }
    ~Scratch_Dir() { std::filesystem::current_path(m_old); }
    bool Is_Made() const { return m_dir.Is_Made(); }
    /// Packs text into stream.dat here; false (with the packer's error added) on a bad description.
    bool Pack(const std::string& text, JQZ_Packer::Pack_Result& packed)
    {
        if (!JQZ_Packer::Pack_Description(text, ".", packed)) {
            ADD_FAILURE() << packed.m_error;
            return false;
        }
        std::ofstream file("stream.dat", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(packed.m_file.data()), std::streamsize(packed.m_file.size()));
        return true;
    }

private:
    std::filesystem::path m_old;
    Testing::Scratch_Folder m_dir;
};

/// A scene system and a minidex over a 200-unit cube under one fresh component id, for making
/// scene objects.
class Scene_World {
public:
    void Create()
    {
        m_id = Get_Component_Id_Registry().New_Id();
        m_system = Create_DG_System(m_id);
        m_minidex = Create_Minidex(m_id, {{-100, -100, -100}, {100, 100, 100}}, m_factory);
    }
    /// Frees the minidex, then the system.
    void Reset()
    {
        m_minidex.Reset();
        m_system.Reset();
    }
    Minidex& Get_Minidex() const { return *m_minidex; }

private:
    u32 m_id = 0;
    Dummy_Space_Partition_Factory m_factory;
    JQZ_ORVO::Owner_Ptr<DG_System> m_system;
    JQZ_ORVO::Owner_Ptr<Minidex> m_minidex;
};

/// Keeps every object a submit adds.
class Collect : public Tridex_Object_Processor {
public:
    void Add(Tridex_Object* object) override { objects.push_back(object); }
    std::vector<Tridex_Object*> objects;
};

/// An 'MBND' block "object" of one entry: the mesh "mesh" blended by "blend".
inline std::string Blend_Object_Block()
{
    return R"(block object MBND
  pointer entries
  pointer entries_end
  label entries
  blockid mesh
  blockid blend
  label entries_end
)";
}

/// Geometry "geometry" of one triangle list over vertex_bytes of 48-byte vertices ("vertices"),
/// indexed 0 1 2 ("indices").
inline std::string Triangle_Geometry_Blocks(u32 vertex_bytes)
{
    return R"(block geometry MGEO
  u32 4 1 48 3
  zero 24
  link vertices
  link indices
  zero 40
block vertices VDAT
  zero )" + std::to_string(vertex_bytes) + R"(
block indices IDAT
  u16 0 1 2
)";
}

/// The head of a 'BLND' block "blend" up to its position list: the list pointers, the entry ids,
/// then the label of the position list the caller writes.
inline std::string Blend_Block_Head(const std::string& ids)
{
    return R"(block blend BLND
  pointer ids
  pointer ids_end
  pointer pos
  pointer pos_end
  u32 0 0
  pointer sec
  u32 0
  pointer thr
  label ids
  u32 )" + ids + R"(
  label ids_end
  label pos
)";
}

/// The lists of a 'BLND' block after its head for count entries of vertices each: positions at
/// labels p0, p1, ..., every second stream at the label second and every third at third.
inline std::string Blend_Block_Lists(int count, const std::string& vertices, const std::string& second,
                                     const std::string& third)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "  pointer p" + std::to_string(i) + "\n  u32 " + vertices + " 12\n";
    text += "  label pos_end\n  label sec\n";
    for (int i = 0; i < count; ++i)
        text += "  pointer " + second + "\n  u32 " + vertices + " 8\n";
    text += "  label thr\n";
    for (int i = 0; i < count; ++i)
        text += "  pointer " + third + "\n  u32 " + vertices + " 16\n";
    return text;
}

/// A packer directive of the file's bytes in hex.
inline std::string Hex_Directive(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "  hex ";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + "\n";
}

/// A 'MAT ' material block named "material" that draws with the block named "shader" in
/// render slot slot.
inline std::string Material_Block(u32 slot)
{
    return "block material \"MAT \"\n  zero 36\n  link shader\n  u32 0 0\n  zero 8\n  u8 " + std::to_string(slot) +
           "\n  zero 3\n";
}

/// A 'GEND' table "table" of one entry under key whose record names the 'MESH' block "mesh".
inline std::string Generated_Mesh_Table(u32 key)
{
    return R"(block table GEND
  pointer entries
  pointer entries_end
  label entries
  pointer record
  u32 )" + std::to_string(key) + R"(
  label entries_end
  label record
  zero 28
  blockid mesh
)";
}

/// One pass without depth test or culling drawing positions at depth 0.5 in their vertex colours;
/// states are further render states of the pass, one a line.
inline std::string Vertex_Colour_Effect(const std::string& states)
{
    return "effect 1\npass 0\nstate ZEnable false\nstate CullMode None\n" + states + R"(vertex
in vec4 POSITION0;
in vec4 COLOR0;
out vec4 v_color;
void main() { gl_Position = vec4(POSITION0.xy, 0.5, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = v_color; }
end
)";
}

/// An effect's text as an 'SHDR' payload: {id, length, 8 bytes, pointer to the text, name id}.
inline std::string Shader_Block(const std::string& name, u32 id, const std::string& effect)
{
    std::string hex;
    for (unsigned char c : effect) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return "block " + name + " SHDR\n  u32 " + std::to_string(id) + " " + std::to_string(effect.size()) +
           " 0 0\n  pointer " + name + "_text\n  u32 7\n  label " + name + "_text\n  hex " + hex + "\n";
}

} // namespace Mesh_Test
