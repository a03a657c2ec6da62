// Tweak materials: copied bindings, and textures assigned by semantic to texture parameters only.
#include "Core/Log.h"
#include "Render/Shader_Record.h"
#include "Render/Tweak_Material.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

/// Keeps every logged line.
class Log_Capture final : public JQZ_Core_Dec_2005::Log_Listener {
public:
    void Write(JQZ_ORVO::s32, const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST(Tweak_Material_Test, Textures_Bind_Only_To_Texture_Parameters_Of_Their_Semantic)
{
    // The test keeps its own reference, which lets it read and clear the captured lines while the
    // listener is registered.
    Ref_Ptr<Log_Capture> log(new Log_Capture);
    JQZ_Core_Dec_2005::Set_Log_Listener(9, log);
    // The texture slot a material links to is a texture block's object: stream arena memory.
    JQZ_ORVO::Stream_Bytes slot_memory(sizeof(IDirect3DBaseTexture9*));
    // A reference into the byte buffer, viewed as one texture pointer: writing material_texture
    // writes the slot that the binding below refers to.
    IDirect3DBaseTexture9*& material_texture = *reinterpret_cast<IDirect3DBaseTexture9**>(slot_memory.data());
    // This address and the two further down are made-up values that the test only compares and
    // never dereferences.
    material_texture = reinterpret_cast<IDirect3DBaseTexture9*>(0x1000);
    // Entries 0 and 1 share the semantic 0xAAAA, so a search that stopped at the first match would
    // find the float and miss the texture.
    const Texture_Binding bindings[] = {
        {0xAAAA, D3DXPC_SCALAR, D3DXPT_FLOAT, {}},          // a float under a texture's semantic
        {0xAAAA, D3DXPC_OBJECT, D3DXPT_TEXTURE2D, {JQZ_ORVO::Stream_Ref_Of(&material_texture)}},
        {0xBBBB, D3DXPC_OBJECT, D3DXPT_TEXTURECUBE, {}},
        {0xCCCC, D3DXPC_SCALAR, D3DXPT_FLOAT, {}},
    };
    const Shader_Record shader;
    int shader_reference = 0;
    Owner_Ptr<Tweak_Material> material;
    Create_Tweak_Material(material, {&shader_reference, bindings, bindings + 4}, shader);
    auto& impl = static_cast<Tweak_Material_DX9&>(*material);
    EXPECT_EQ(&shader_reference, impl.Get_Shader_Reference());
    ASSERT_EQ(4, impl.Bindings_End() - impl.Bindings_Begin());
    // Points into the tweak material's own bindings, so each later check through b sees what
    // Assign_Texture changed.
    const Texture_Binding* b = impl.Bindings_Begin();
    EXPECT_EQ(b[1].value, &material_texture) << "copied from the material";

    IDirect3DBaseTexture9* first = reinterpret_cast<IDirect3DBaseTexture9*>(0x2000);
    IDirect3DBaseTexture9* second = reinterpret_cast<IDirect3DBaseTexture9*>(0x3000);
    material->Assign_Texture(0xAAAA, &first);
    ASSERT_NE(b[1].value, nullptr);
    EXPECT_EQ(first, *b[1].value);
    // Remembers the slot's address, not the texture in it, to tell an overwritten slot from a
    // newly made one.
    const auto slot = b[1].value;
    material->Assign_Texture(0xAAAA, &second);
    EXPECT_EQ(slot, b[1].value) << "a second assignment writes the same slot";
    EXPECT_EQ(second, *b[1].value);
    EXPECT_EQ(b[0].value, nullptr) << "the float parameter is left alone";
    // After the copy, b[1] still pointed at this slot. The value 0x1000 surviving shows that the
    // assignment redirected the binding instead of writing through the shared pointer.
    EXPECT_EQ(reinterpret_cast<IDirect3DBaseTexture9*>(0x1000), material_texture) << "the material is unchanged";
    material->Assign_Texture(0xBBBB, &first);
    EXPECT_EQ(first, *b[2].value);
    EXPECT_TRUE(log->lines.empty());

    // A semantic bound only to a float, and one the material lacks: logged, nothing bound.
    for (u32 semantic : {0xCCCCu, 0xDDDDu}) {
        // Cleared for each semantic, so the count of one below belongs to this assignment alone.
        log->lines.clear();
        material->Assign_Texture(semantic, &first);
        ASSERT_EQ(1u, log->lines.size());
        char expected[80];
        // Eight padded hex digits: 0xCCCC is expected as 0x0000CCCC. The search below accepts
        // other text around the message.
        std::snprintf(expected, sizeof expected, "Assign_Texture: texture semantic 0x%08X not found in material.",
                      semantic);
        EXPECT_NE(std::string::npos, log->lines[0].find(expected)) << log->lines[0];
    }
    EXPECT_EQ(b[3].value, nullptr);
    // Slot 9 is emptied before the test ends, so later log lines no longer go to this capture.
    JQZ_Core_Dec_2005::Set_Log_Listener(9, nullptr);
}

} // namespace
