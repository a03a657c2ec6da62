// Test support: effect blocks described for the packer, loaded through a real stream, and a layer.
#pragma once

#include "Stream_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Stream_Scene_Source.h"
#include "Particle_Internal.h"
#include "Streaming/Stream.h"

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Particle_Test {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

/// A curve through (x, value) points, straight between them; slopes and integrals are derived.
struct Curve_Points {
    // The x values must rise strictly from point to point, since Keys_Of divides by their
    // difference. The list may be empty, which gives a curve without keys.
    std::vector<std::array<float, 2>> points;
};

// One point at x = 0, so Keys_Of yields the single key {0, v, 0, 0}.
inline Curve_Points Constant(float v) { return {{{0.0f, v}}}; }

/// The keys of a curve as the block stores them.
inline std::vector<Curve_Key> Keys_Of(const Curve_Points& c)
{
    // Each key holds its own point, the slope towards the next one and the area under the curve up
    // to its x. For the points (0, 0) and (2, 4) the keys are {0, 0, 2, 0} and {2, 4, 0, 4}.
    std::vector<Curve_Key> keys;
    float integral = 0.0f;
    for (size_t i = 0; i < c.points.size(); ++i) {
        const float x = c.points[i][0], v = c.points[i][1];
        // The last point has no successor, so its slope is 0.
        const float slope =
            i + 1 < c.points.size() ? (c.points[i + 1][1] - v) / (c.points[i + 1][0] - x) : 0.0f;
        // The key is stored before its segment is added, so the integral covers only what lies to
        // the left of x.
        keys.push_back({x, v, slope, integral});
        if (i + 1 < c.points.size()) {
            const float d = c.points[i + 1][0] - x;
            // Exact area of a straight segment: with slope 2, v = 0 and d = 2 this adds (2 * 0.5 *
            // 2 + 0) * 2 = 4.
            integral += (slope * 0.5f * d + v) * d;
        }
    }
    return keys;
}

/// A random-vector range {length min, max, pitch min, max, yaw min, max}.
using Range = std::array<float, 6>;

/// One emitter record's fields.
struct Emitter_Desc {
    u32 render_type = Render_Points;
    float duration = 1.0f;
    int cycles = 0;
    int max_per_cycle = 0;
    int max_particles = 100;
    Range spawn{};
    Range drift{};
    Curve_Points rate = Constant(0.0f);
    float inherit = 0.0f;
    Range launch{};
    // Curves without an initialiser stay empty and are written as a pointer pair whose two labels
    // fall on the same place.
    Curve_Points offset_x, offset_y, offset_z;
    float damping = 1.0f;
    float min_life = 1.0f, max_life = 1.0f;
    float force_factor = 0.0f;
    Curve_Points rotation;
    float spin_variation = 0.0f;
    int spin_follows = 0;
    Curve_Points size = Constant(1.0f);
    float size_variation = 0.0f;
    Curve_Points red = Constant(255.0f), green = Constant(255.0f), blue = Constant(255.0f), alpha = Constant(255.0f);
    float brightness = 0.0f;
    Curve_Points frames;
    u32 columns = 1, rows = 1;
    int start_frame = 0;
    float stretch_base = 0.0f, stretch_speed = 0.0f;
    u32 flags = 0;
    std::string mesh; ///< the block linked as the mesh (render type 1), or none
};

/// One force source template's fields.
struct Source_Desc {
    int kind = Force_Attract;
    float min_life = 10.0f, max_life = 10.0f;
    Curve_Points strength = Constant(1.0f);
    Curve_Points falloff = Constant(1.0f);
    Range axis{};
    Range position{};
    Range velocity{};
    float damping = 1.0f;
    u32 limit = 4;
    int own = 0;
};

/// Writes the packer description of an effect block named "fx" (manifest category 5, asset "fx").
class Effect_Writer {
public:
    /// The description; further_blocks are appended as they are.
    std::string Text(const std::vector<Emitter_Desc>& emitters, const std::vector<Source_Desc>& sources,
                     const std::string& further_blocks = "")
    {
        // Both buffers are emptied so that a writer can be used again and its curve labels start
        // from c0.
        m_out.str("");
        m_curves.clear();
        // The header holds a begin and an end pointer for each of the two record arrays. They name
        // labels that are only placed further down.
        m_out << "manifest\n  entry 5 \"fx\" fx\nblock fx PRTC\n  u32 0\n  pointer emitters\n  pointer emitters_end\n"
                 "  pointer templates\n  pointer templates_end\n  label emitters\n";
        for (const Emitter_Desc& e : emitters)
            Emitter(e);
        m_out << "  label emitters_end\n  label templates\n";
        for (const Source_Desc& s : sources)
            Source(s);
        m_out << "  label templates_end\n";
        // Curve keys follow after all records, because a record holds only the pointers to them.
        // The index here must match the number Curve gave out, which it does as m_curves is only
        // appended to while the records are written.
        for (size_t i = 0; i < m_curves.size(); ++i) {
            m_out << "  label c" << i << "\n";
            for (const Curve_Key& k : Keys_Of(m_curves[i]))
                m_out << "  f32 " << F(k.x) << " " << F(k.value) << " " << F(k.slope) << " " << F(k.integral) << "\n";
            m_out << "  label c" << i << "_end\n";
        }
        return m_out.str() + further_blocks;
    }

private:
    static std::string F(float v)
    {
        char text[64];
        // Nine significant digits bring every finite float back unchanged; 0.1f is written as
        // 0.100000001.
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
        return text;
    }
    void Curve(const Curve_Points& c)
    {
        // The index is taken before the curve is added, so the first one is c0. Only the pointer
        // pair goes into the record at this point; Text writes the keys later.
        const size_t i = m_curves.size();
        m_curves.push_back(c);
        m_out << "  pointer c" << i << "\n  pointer c" << i << "_end\n";
    }
    void Floats(std::initializer_list<float> values)
    {
        m_out << "  f32";
        for (float v : values)
            m_out << " " << F(v);
        m_out << "\n";
    }
    void Range_Of(const Range& r) { Floats({r[0], r[1], r[2], r[3], r[4], r[5]}); }
    // The order of the calls is the record's layout: nothing in the description names a field, so
    // a line moved or left out puts later values into the wrong fields. One emitter registers
    // eleven curves, from rate to frames, which for the first emitter are c0 to c10.
    void Emitter(const Emitter_Desc& e)
    {
        // The mesh link takes the place of the third word, so both forms fill the same four slots.
        if (e.mesh.empty())
            m_out << "  u32 " << e.render_type << " 0 0 0\n";
        else
            m_out << "  u32 " << e.render_type << " 0\n  link " << e.mesh << "\n  u32 0\n";
        Floats({e.duration});
        m_out << "  s32 " << e.cycles << " " << e.max_per_cycle << " " << e.max_particles << "\n";
        Range_Of(e.spawn);
        Range_Of(e.drift);
        Curve(e.rate);
        Floats({e.inherit});
        Range_Of(e.launch);
        Curve(e.offset_x);
        Curve(e.offset_y);
        Curve(e.offset_z);
        Floats({e.damping});
        // Fills a part of the record for which Emitter_Desc has no field; the fields after it
        // depend on its length.
        m_out << "  zero 32\n";
        Floats({e.min_life, e.max_life, e.force_factor});
        m_out << "  zero 8\n";
        Curve(e.rotation);
        Floats({e.spin_variation});
        m_out << "  s32 " << e.spin_follows << "\n";
        Curve(e.size);
        Floats({e.size_variation});
        Curve(e.red);
        Curve(e.green);
        Curve(e.blue);
        Curve(e.alpha);
        Floats({e.brightness});
        Curve(e.frames);
        m_out << "  u32 " << e.columns << " " << e.rows << "\n  s32 " << e.start_frame << "\n";
        Floats({e.stretch_base, e.stretch_speed});
        // The closing zeros belong to the record: the next emitter follows directly after them.
        m_out << "  u32 " << e.flags << "\n  zero 12\n";
    }
    // As in Emitter, the order is the layout. A template registers two curves, so after a single
    // emitter the first template's strength is c11 and its falloff c12.
    void Source(const Source_Desc& s)
    {
        m_out << "  u32 0\n  s32 " << s.kind << "\n";
        Floats({s.min_life, s.max_life});
        Curve(s.strength);
        Curve(s.falloff);
        Range_Of(s.axis);
        Range_Of(s.position);
        Range_Of(s.velocity);
        Floats({s.damping});
        m_out << "  u32 " << s.limit << "\n  s32 0 " << s.own << "\n";
    }

    std::ostringstream m_out;
    // Curves waiting for their keys to be written; the position in this vector is the number in
    // the label.
    std::vector<Curve_Points> m_curves;
};

/// A scratch folder with a packed stream, a component graph for the layer and a particle system.
class Particle_Fixture : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Stream_Test::Scratch_Dir_Test::SetUp();
        // The same id goes to the component graph here and to the particle system in Make_Effect,
        // which ties the two together.
        m_level = Get_Component_Id_Registry().New_Id();
        m_graph = Create_DG_System(m_level);
        // A fixed seed makes the random draws repeat from run to run.
        Seed_Particle_Randoms(7);
    }
    void TearDown() override
    {
        // Users go before what they use: effects, system, block handle, then the source, which was
        // built on a reference to the stream. The collection runs after these releases but while
        // m_stream still gives access to the streamer.
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        // A test that never called Load has no stream.
        if (m_stream)
            m_stream->Get_Streamer()->Garbage_Collect();
        m_stream.Reset();
        m_graph.Reset();
        Stream_Test::Scratch_Dir_Test::TearDown();
    }

    /// Packs the description, opens the stream and waits for the "fx" block.
    void Load(const std::string& description)
    {
        Pack(description);
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        m_source = std::make_unique<Stream_Scene_Source>(*m_stream);
        // The lookup below dereferences Get_When_Ready(), so it has to wait until this is no
        // longer null. A failed ASSERT leaves only Load; the calling test runs on unless it checks
        // for the failure.
        ASSERT_TRUE(Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return m_stream->Get_When_Ready() != nullptr;
        }));
        // Category 5 and the name "fx" must match the manifest entry that Effect_Writer writes.
        // The id is checked while still signed, as a negative one would turn into a huge index in
        // the cast.
        const JQZ_ORVO::s32 id =
            m_stream->Get_When_Ready()->Find(5, JQZ_Core_Dec_2005::Generate_MiniMD5("fx"));
        ASSERT_GE(id, 0);
        m_source->Get_Typed_Block(m_block, static_cast<u32>(id), Block_Tag("PRTC"));
        // The typed block arrives later than the request for it, hence a second wait.
        ASSERT_TRUE(Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return m_block.Value() != nullptr;
        }));
    }

    void Load(const std::vector<Emitter_Desc>& emitters, const std::vector<Source_Desc>& sources = {})
    {
        Load(Effect_Writer().Text(emitters, sources));
    }

    /// A system of the layer and one effect of the loaded block.
    Particle_Effect_Impl& Make_Effect(u32 max_vertices = 10000, u32 heap = 0x80000)
    {
        // The system is made by the first call only, so max_vertices and heap have no effect in
        // later calls of the same test. Load must have run, as m_source is dereferenced below.
        if (!m_system)
            m_system = Create_Particle_System(m_level, max_vertices, heap, 1.0f / 60.0f);
        // m_effects keeps the effect alive until TearDown, so the returned reference stays valid
        // when further effects are added.
        m_effects.push_back(m_system->Create_Effect(*m_source, m_block, -1));
        return static_cast<Particle_Effect_Impl&>(*m_effects.back());
    }

    /// Runs n updates of 1/60 s.
    void Run(int n)
    {
        // Needs an earlier Make_Effect, which creates m_system. The step equals the one given to
        // the system there.
        for (int i = 0; i < n; ++i)
            m_system->Update(1.0f / 60.0f);
    }

    /// The particles of emitter e as the last finished simulation left them.
    static std::vector<Particle> Particles(Particle_Effect_Impl& effect, u32 e = 0)
    {
        // The tasks must be finished before the particle array is read. The result is a copy, so a
        // test can compare it with the state after a later Run.
        effect.Wait_For_Tasks();
        const Emitter_Runtime& r = *effect.Runtimes()[e];
        return std::vector<Particle>(r.m_particles, r.m_particles + r.m_live);
    }

    u32 m_level = 0;
    JQZ_ORVO::Owner_Ptr<DG_System> m_graph;
    JQZ_ORVO::Ref_Ptr<Stream> m_stream;
    std::unique_ptr<Stream_Scene_Source> m_source;
    Resource_Handle m_block;
    JQZ_ORVO::Ref_Ptr<Particle_System> m_system;
    std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect>> m_effects;
};

} // namespace Particle_Test
