// Sword_Trail: the ribbons that follow the player's blade, one per flow and one for the smite.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// One recorded blade position: its two edge points in world space, the blade's midpoint without
/// the player's offset, and the sample's strength.
struct Trail_Sample {
    JQZ_ORVO::Vec3 a;
    JQZ_ORVO::Vec3 b;
    JQZ_ORVO::Vec3 mid;
    float w;
};

/// A ring of the last 120 samples, each new segment smoothed into four, drawn as a tapering, fading
/// triangle strip.
class Trail_Strip {
public:
    static constexpr JQZ_ORVO::u32 max_samples = 120;
    static constexpr JQZ_ORVO::u32 mesh_vertices = 240;
    static constexpr JQZ_ORVO::u32 render_slot = 6;

    /// The strip's mesh is made in minidex (none when null) from base with material's key.
    Trail_Strip(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base,
                JQZ_ORVO::u32 material);
    ~Trail_Strip();
    Trail_Strip(const Trail_Strip&) = delete;
    Trail_Strip& operator=(const Trail_Strip&) = delete;

    /// Records the blade from p to q moved by offset, at intensity x, and rewrites the mesh.
    void Add_Sample(float x, const JQZ_ORVO::Vec2& offset, const JQZ_ORVO::Vec3& p, const JQZ_ORVO::Vec3& q);

    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    /// Sample k, counted from the oldest.
    const Trail_Sample& At(JQZ_ORVO::u32 k) const { return m_samples[(m_start + k) % max_samples]; }
    /// Vertices the last rebuild wrote.
    JQZ_ORVO::u32 Get_Vertex_Count() const { return m_vertex_count; }
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Mesh() const;

private:
    Trail_Sample& Ref(JQZ_ORVO::u32 k) { return m_samples[(m_start + k) % max_samples]; }
    void Push(const Trail_Sample& sample);
    /// Rewrites the three placeholders after real sample j by a Catmull-Rom spline.
    void Smooth_Segment(JQZ_ORVO::u32 j);
    void Write_Mesh(float x);

    Trail_Sample m_samples[max_samples] = {};
    JQZ_ORVO::u32 m_start = 0;
    JQZ_ORVO::u32 m_count = 0;
    JQZ_ORVO::u32 m_vertex_count = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_mesh;
};

/// The player's trail: the strip of its flow records the blade, the others record invisible
/// samples; a turbo trail only has other materials.
class Sword_Trail {
public:
    enum Strip : JQZ_ORVO::u32 { strip_dark = 0, strip_neutral = 1, strip_light = 2, strip_smite = 3, strip_count = 4 };
    static constexpr float blade_length = 2.0f;

    Sword_Trail(JQZ_Ombrelite_Jul_2007::Minidex* minidex, const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base,
                bool turbo);
    virtual ~Sword_Trail();

    /// The material id of strip for the plain or turbo trail.
    static JQZ_ORVO::u32 Material(JQZ_ORVO::u32 strip, bool turbo);

    /// flow -1 dark, 0 neutral, 1 light; offset the player's position; hilt and direction relative
    /// to it. dt is not used.
    virtual void Update(float dt, JQZ_ORVO::s32 flow, float intensity, bool smite, const JQZ_ORVO::Vec2& offset,
                        const JQZ_ORVO::Vec3& hilt, const JQZ_ORVO::Vec3& direction);

    bool Is_Turbo() const { return m_turbo; }
    const Trail_Strip& Get_Strip(JQZ_ORVO::u32 i) const { return *m_strips[i]; }

private:
    JQZ_ORVO::Owner_Ptr<Trail_Strip> m_strips[strip_count];
    bool m_turbo;
};
