// Flow_Aura: a swarm of small glowing squares on the player's skeleton in its flow's colour.
#pragma once

#include "Game/Gfx_Effects/Bone_Util.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

class Protoscene_Helper;
class Proto_Bone_Set;

struct Aura_Spark {
    JQZ_ORVO::u32 point; ///< into this frame's sampled points
    JQZ_ORVO::Vec2 offset;
    float size;
    float age;
    float lifetime;
    float spin_rate;
    float angle;
    float random;
};

class Flow_Aura {
public:
    static constexpr JQZ_ORVO::u32 max_sparks = 128;
    static constexpr JQZ_ORVO::u32 mesh_vertices = 768;
    static constexpr JQZ_ORVO::u32 render_slot = 2;
    static constexpr JQZ_ORVO::u32 material_id = 0x828A79AFu;
    static constexpr float sample_step = 0.08f;
    /// The extra branch the sparks also sit on (the head).
    static constexpr JQZ_ORVO::u32 extra_bone = 0x3B105B33u;
    enum Mode : JQZ_ORVO::u32 { mode_on_body = 0, mode_drawn_in = 1, mode_left_behind = 2 };

    /// The mesh is made in minidex (none when null) from base.
    Flow_Aura(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base);
    virtual ~Flow_Aura();
    Flow_Aura(const Flow_Aura&) = delete;
    Flow_Aura& operator=(const Flow_Aura&) = delete;

    /// One frame on the protoscene's skeleton; a figure without one shows no aura (said once).
    virtual void Update(float dt, JQZ_ORVO::s32 flow, const Protoscene_Helper& proto, float size_factor,
                        JQZ_ORVO::u32 mode);
    /// One frame on bones placed at root.
    void Step(float dt, JQZ_ORVO::s32 flow, const Proto_Bone_Set& bones, const JQZ_ORVO::Mtx44& root,
              float size_factor, JQZ_ORVO::u32 mode);
    virtual void Set_Visible(bool visible);

    JQZ_ORVO::u32 Get_Spark_Count() const { return m_count; }
    const Aura_Spark& Get_Spark(JQZ_ORVO::u32 i) const { return m_sparks[i]; }
    JQZ_ORVO::u32 Get_Drawn() const { return m_drawn; }
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh() const;

private:
    void Spawn(JQZ_ORVO::u32 n, JQZ_ORVO::u32 mode, const JQZ_ORVO::Vec2& centroid);
    void Write_Mesh(JQZ_ORVO::s32 flow, const JQZ_ORVO::Vec3& root, float size_factor, JQZ_ORVO::u32 mode,
                    JQZ_ORVO::u32 n);

    Aura_Spark m_sparks[max_sparks] = {};
    JQZ_ORVO::u32 m_count = 0;
    JQZ_ORVO::u32 m_drawn = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_mesh;
    JQZ_ORVO::Vec2 m_previous_root = {0.0f, 0.0f};
    JQZ_ORVO::Vec3 m_points[Bone_Util::max_sample_points];
    bool m_missing_skeleton_told = false;
};
