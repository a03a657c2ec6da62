// Attracted_Texture: a picture cut into squares that drift apart when nothing is near and slide
// back together as an attractor approaches.
#pragma once

#include "Game/Gfx_Effects/Generated_Mesh_Util.h"

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

class Attracted_Texture {
public:
    static constexpr JQZ_ORVO::u32 cols = 4;
    static constexpr JQZ_ORVO::u32 rows = 2;
    static constexpr JQZ_ORVO::u32 squares = cols * rows;
    enum Mode : JQZ_ORVO::s32 { mode_attracted = 0, mode_scattered = 1 };

    struct Square_Motion {
        float u;
        float v;
        float sign;
        JQZ_ORVO::Vec2 home;
        JQZ_ORVO::Vec2 current;
    };

    /// The grid's mesh in minidex (none when null) with the texture of index (0: the only one).
    Attracted_Texture(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base,
                      JQZ_ORVO::u32 texture_index);
    ~Attracted_Texture();
    Attracted_Texture(const Attracted_Texture&) = delete;
    Attracted_Texture& operator=(const Attracted_Texture&) = delete;

    /// One frame over box with the attractors' points.
    void Update(float dt, const JQZ_ORVO::AA_Box_2D& box, const JQZ_ORVO::Vec2* attractors, JQZ_ORVO::u32 count);
    void Set_Visible(bool visible);
    bool Is_Visible() const { return m_visible; }
    void Set_Mode(JQZ_ORVO::s32 mode) { m_mode = mode; }
    /// The material of texture index (the only one for an index out of the table).
    static JQZ_ORVO::u32 Material(JQZ_ORVO::u32 index);

    const Square_State& Get_Square(JQZ_ORVO::u32 i) const { return m_states[i]; }
    const Square_Motion& Get_Motion(JQZ_ORVO::u32 i) const { return m_motion[i]; }
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh() const;

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_mesh;
    JQZ_ORVO::s32 m_mode = mode_attracted;
    Square_State m_states[squares] = {};
    Square_Motion m_motion[squares] = {};
    float m_time = 0.0f;
    bool m_visible = true;
};
