// Particle effect data as stored in an effect block: records, curves, ranges, and their maths.
#pragma once

#include "Base/Types.h"
#include "Mem/Stream_Arena.h"

#include <cstddef>

namespace JQZ_Ombrelite_Jul_2007 {

class Geometry_Data_DX9;
struct Material_Data;

/// Four floats: a position, direction or velocity with its w.
struct Particle_Vec4 {
    float x, y, z, w;
};

/// One key of a curve: its x, the value there, the slope to the next key and the integral of
/// the curve from the first key's x up to x.
struct Curve_Key {
    float x;
    float value;
    float slope;
    float integral;
};

/// A curve in a block: keys sorted by x; equal references are the empty curve.
struct Curve_Ref {
    JQZ_ORVO::Stream_Ptr<const Curve_Key> first;
    JQZ_ORVO::Stream_Ptr<const Curve_Key> end;

    /// True for equal references, wherever they point: such a curve's keys are never read.
    bool Is_Empty() const { return first.Ref() == end.Ref(); }
};

static_assert(sizeof(Curve_Ref) == 8, "a curve reference is two stream references");

/// A random-vector range: length, pitch and yaw bounds (angles in degrees).
struct Random_Range {
    float length_min, length_max;
    float pitch_min, pitch_max;
    float yaw_min, yaw_max;
};

/// Emitter flags.
enum Emitter_Flags : JQZ_ORVO::u32 {
    Emitter_Slot_Per_Instance = 1u, ///< one draw slot per instance
    Emitter_Local_Space = 2u,       ///< particles live in their instance's space
};

/// Render types of an emitter.
enum Emitter_Render_Type : JQZ_ORVO::u32 {
    Render_Quads = 0,  ///< camera-facing quads
    Render_Meshes = 1, ///< mesh instances
    Render_Points = 2, ///< points
};

/// One emitter of an effect (304 bytes, read in place).
struct Emitter_Record {
    JQZ_ORVO::u32 render_type;
    JQZ_ORVO::Stream_Ptr<const Material_Data> material;
    /// A texture's object, or the mesh of render type 1 (only then read, once checked as one).
    JQZ_ORVO::Stream_Ptr<const Geometry_Data_DX9> texture;
    JQZ_ORVO::u32 texture_id;
    float cycle_duration;
    JQZ_ORVO::s32 cycles;          ///< 0 or less: endless
    JQZ_ORVO::s32 max_per_cycle;   ///< 0 or less: no limit
    JQZ_ORVO::s32 global_max_particles;
    Random_Range spawn_offset;
    Random_Range drift_velocity;
    Curve_Ref rate;
    float inherited_velocity_factor;
    Random_Range launch_velocity;
    Curve_Ref velocity_offset[3];
    float damping; ///< fraction of the velocity kept per second
    JQZ_ORVO::u8 unused_144[32];
    float min_lifetime;
    float max_lifetime;
    float force_strength_factor;
    JQZ_ORVO::u8 unused_188[8];
    Curve_Ref rotation_speed;
    float spin_variation;
    JQZ_ORVO::s32 spin_follows_launch;
    Curve_Ref size;
    float size_variation;
    Curve_Ref red, green, blue, alpha;
    float brightness_variation;
    Curve_Ref frame_rate;
    JQZ_ORVO::u32 columns;
    JQZ_ORVO::u32 rows;
    JQZ_ORVO::s32 start_frame_factor;
    float stretch_base;
    float stretch_per_speed;
    JQZ_ORVO::u32 flags;
    JQZ_ORVO::u8 unused_292[12];
};

static_assert(sizeof(Emitter_Record) == 304, "an emitter record is 304 bytes");
static_assert(offsetof(Emitter_Record, material) == 4 && offsetof(Emitter_Record, texture) == 8 &&
                  offsetof(Emitter_Record, rate) == 80 && offsetof(Emitter_Record, damping) == 140 &&
                  offsetof(Emitter_Record, min_lifetime) == 176 && offsetof(Emitter_Record, rotation_speed) == 196 &&
                  offsetof(Emitter_Record, size) == 212 && offsetof(Emitter_Record, red) == 224 &&
                  offsetof(Emitter_Record, frame_rate) == 260 && offsetof(Emitter_Record, flags) == 288,
              "emitter record offsets");

/// Force kinds.
enum Force_Kind : JQZ_ORVO::s32 { Force_Attract = 0, Force_Swirl = 1, Force_Pull = 2, Force_Plane = 3 };

/// One force source template (120 bytes, read in place).
struct Force_Template {
    JQZ_ORVO::u32 unused_0;
    JQZ_ORVO::s32 kind;
    float min_lifetime;
    float max_lifetime;
    Curve_Ref strength; ///< over the source's normalised age
    Curve_Ref falloff;  ///< over the squared distance to the particle
    Random_Range axis;
    Random_Range position;
    Random_Range velocity;
    float damping;
    JQZ_ORVO::u32 limit; ///< most sources of this template alive per effect
    JQZ_ORVO::s32 unused_112;
    JQZ_ORVO::s32 own_particles_only;
};

static_assert(sizeof(Force_Template) == 120, "a force source template is 120 bytes");
static_assert(offsetof(Force_Template, strength) == 16 && offsetof(Force_Template, falloff) == 24,
              "force source template offsets");

/// The header of an effect block.
struct Particle_Effect_Header {
    JQZ_ORVO::u32 unused_0;
    JQZ_ORVO::Stream_Ptr<const Emitter_Record> emitters;
    JQZ_ORVO::Stream_Ptr<const Emitter_Record> emitters_end;
    JQZ_ORVO::Stream_Ptr<const Force_Template> templates;
    JQZ_ORVO::Stream_Ptr<const Force_Template> templates_end;
};

static_assert(sizeof(Particle_Effect_Header) == 20, "an effect block header is 20 bytes");
static_assert(offsetof(Particle_Effect_Header, emitters) == 4 && offsetof(Particle_Effect_Header, templates) == 12,
              "effect block header offsets");

/// Where a mesh emitter reads its mesh's vertices: the element of the position (0) and of the
/// texture coordinate; false when the mesh (a live mesh block's geometry) has none fit to read.
bool Find_Mesh_Emitter_Elements(const void* mesh, JQZ_ORVO::u32& uv_element);

/// The largest particle buffer of one emitter.
constexpr JQZ_ORVO::u32 Max_Emitter_Particles = 5000;

/// Checks an effect block in [begin, end) before any use: header, emitter and template ranges,
/// every curve's keys, counts, atlas sizes, render types and material references. Logs the first
/// fault found and returns false on one.
bool Check_Particle_Effect_Block(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end);

/// The particle code's generator: s = s * 1664525 + 1013904223, output s AND 0x7fffffff.
struct Particle_Random {
    JQZ_ORVO::u32 state;

    JQZ_ORVO::u32 Next()
    {
        state = state * 1664525u + 1013904223u;
        return state & 0x7fffffffu;
    }
    /// A float in [0, 1) from the low 23 bits of the next output.
    float Uniform();
    /// Uniform in [a, b).
    float Uniform(float a, float b) { return Uniform() * (b - a) + a; }
};

/// The value of curve at x (0 for the empty curve).
float Curve_Value(const Curve_Ref& curve, float x);
/// The integral of curve from a to b (0 for the empty curve).
float Curve_Integral(const Curve_Ref& curve, float a, float b);

/// angle wrapped into [-pi, pi).
float Wrap_Angle(float angle);
/// Sine and cosine of a wrapped angle by the short polynomials (degree 9 and 8).
void Particle_Sin_Cos(float angle, float& s, float& c);

/// A random vector of range drawn from random (no draw when both lengths are 0.0).
Particle_Vec4 Random_Vector(const Random_Range& range, Particle_Random& random);

/// The process-wide generator of drift velocities and force sources, seeded once from the C
/// run-time generator on first use.
Particle_Random& Get_Global_Particle_Random();
/// The C run-time's 15-bit generator as the particle code uses it.
JQZ_ORVO::u32 Particle_Crt_Rand();
/// Seeds the C run-time generator and forgets the process-wide particle generator (tests).
void Seed_Particle_Randoms(JQZ_ORVO::u32 seed);

} // namespace JQZ_Ombrelite_Jul_2007
