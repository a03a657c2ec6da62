// Bullet_Gfx_Manager: the render queue, the draw entries over the object pools, and the beams.
#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"

#include "Game/Gfx_Effects/Beam_Geom_Helper.h"
#include "Game/Gfx_Effects/Gfx_Random.h"
#include "Game/World/Particle_Manager.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"
#include "Util/Mesh_Finder.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/Stream_Scene_Source.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// Turns the bullets queued during a step, and a fixed set of beam slots, into geometry to draw.
// Attach_To_Level supplies the meshes for both. Queue then collects bullets until Render sorts
// them by mesh, fills the records that the mesh batch reads, keeps a copy of the queue and empties
// it. Beams are taken from a free list by Add_Beam, given their ends by Update_Beam, and rebuilt
// or freed in Render_Beams according to their remaining life.
const Bullet_Gfx_Manager::Mesh_Row Bullet_Gfx_Manager::mesh_table[mesh_rows] = {
    {"bullet_very_small_dark1", true, 0},        {"bullet_very_small_notale_dark", true, 1},
    {"bullet_very_small_dark2", false, 0},       {"bullet_small_dark1", true, 2},
    {"bullet_small_notale_dark", true, 3},       {"bullet_small_dark2", false, 1},
    {"bullet_big_dark1", true, 4},               {"bullet_big_notale_dark", true, 5},
    {"bullet_big_dark2", false, 2},              {"bullet_very_big_dark1", true, 6},
    {"bullet_very_big_notale_dark", true, 7},    {"bullet_very_big_dark2", false, 3},
    {"bullet_very_small_light", true, 8},        {"bullet_very_small_notale_light", true, 9},
    {"bullet_very_small_light2", false, 4},      {"bullet_small_light", true, 10},
    {"bullet_small_notale_light", true, 11},     {"bullet_small_light2", false, 5},
    {"bullet_big_light", true, 12},              {"bullet_big_notale_light", true, 13},
    {"bullet_big_light2", false, 6},             {"bullet_very_big_light", true, 14},
    {"bullet_very_big_notale_light", true, 15},  {"bullet_very_big_light2", false, 7},
};

// Each graphics type is drawn twice, with an additive mesh row first and an alpha row second: type
// 2 uses rows 12 and 14. The numbers are positions in mesh_table, so reordering that table means
// changing these too.
const u8 Bullet_Gfx_Manager::gfx_type_rows[gfx_types][2] = {
    {0, 2},  {1, 2},  {12, 14}, {13, 14}, {3, 5},  {4, 5},  {15, 17}, {16, 17},
    {6, 8},  {7, 8},  {18, 20}, {19, 20}, {9, 11}, {10, 11}, {21, 23}, {22, 23},
};

// Look t supplies the materials of meshes 2t (additive) and 2t + 1 (alpha), followed by the
// resource for its sparks.
const Bullet_Gfx_Manager::Beam_Look Bullet_Gfx_Manager::beam_looks[beam_gfx_types] = {
    {"BEAM_1_LIGHT_ADD", "BEAM_1_LIGHT_ALPHA", 243},
    {"BEAM_1_DARK_ADD", "BEAM_1_DARK_ALPHA", 242},
    {"BEAM_2_LIGHT_ADD", "BEAM_2_LIGHT_ALPHA", 246},
    {"BEAM_2_DARK_ADD", "BEAM_2_DARK_ALPHA", 245},
    {"BEAM_PLAYER_ADD", "BEAM_PLAYER_ALPHA", 244},
    {"BEAM_BOSS_CANNON_ADD", "BEAM_BOSS_CANNON_ALPHA", 242},
    {"BEAM_SHAMAN_HAND_LIGHT_ADD", "BEAM_SHAMAN_HAND_LIGHT_ALPHA", 243},
    {"BEAM_SHAMAN_HAND_DARK_ADD", "BEAM_SHAMAN_HAND_DARK_ALPHA", 242},
};

namespace {

constexpr float Tiny_Square = 1.4210855e-14f; // 2^-46
constexpr float Tiny_Length = 1.1920929e-7f;  // 2^-23
constexpr float Half_Pi = 1.57079632679f;
constexpr u32 Bullets_Scene_Resource = 37; // "bullets_all"
constexpr u32 Item_Name_Attribute = 0xF3B16CFB; // "item_name"

} // namespace

Bullet_Gfx_Manager::Bullet_Gfx_Manager(u32 flag) : m_flag(flag), m_box{-99999.0f, -99999.0f, 99999.0f, 99999.0f}
{
    std::memset(m_draw, 0, sizeof(m_draw));
    std::memset(m_records, 0, sizeof(m_records));
    // Threads the slots onto the free list in index order, with -1 ending it.
    for (u32 i = 0; i < max_beams; ++i) {
        m_beams[i] = Beam_Entry{};
        m_beams[i].m_next_free = i + 1 < max_beams ? static_cast<s32>(i + 1) : -1;
    }
    // Object j of a pool always draws source j mod 16 (or 8): the draw pass picks objects so.
    u32 additive_rows[additive_sources] = {};
    // These arrays invert the table, from group index back to mesh row, so each group index must
    // occur exactly once within its group. Row 15 has additive index 10, so additive objects 10,
    // 26, 42 and so on draw row 15.
    u32 alpha_rows[alpha_sources] = {};
    for (u32 row = 0; row < mesh_rows; ++row)
        (mesh_table[row].additive ? additive_rows : alpha_rows)[mesh_table[row].group_index] = row;
    for (u32 j = 0; j < additive_objects; ++j)
        m_additive[j] = {additive_rows[j % additive_sources], nullptr};
    for (u32 j = 0; j < alpha_objects; ++j)
        m_alpha[j] = {alpha_rows[j % alpha_sources], nullptr};
    // The pools' slots exist from here; their draw objects are made as bullets first need them.
    JQZ_LOG("Bullet_Manager has pooled %d Tridex_Objects, each made when a bullet first needs it.",
            static_cast<int>(additive_objects + alpha_objects));
    JQZ_LOG("Bullet_Manager Tridex_Object arrays takes %d kb of memory.",
            static_cast<int>((sizeof(m_additive) + sizeof(m_alpha)) / 1024));
}

Bullet_Gfx_Manager::~Bullet_Gfx_Manager()
{
    // The order follows who points at whom: the batch goes before the draw objects its records
    // refer to, and those go before the source objects whose meshes they were made from.
    for (Owner_Ptr<DG_Node>& node : m_beam_nodes)
        node.Reset();
    for (u32 i = 0; i < max_beams; ++i)
        if (Is_Beam(static_cast<s32>(i)))
            Free_Beam(i);
    m_batch.Reset();
    m_draw_objects.reset();
    for (Owner_Ptr<Tridex_Object>& source : m_sources)
        source.Reset();
}

// Loads one source object for each mesh row and can be called again for another scene, as the old
// objects are dropped first. A missing mesh makes the result false but does not stop the loop, so
// the other bullets are still drawn.
bool Bullet_Gfx_Manager::Load_Bullet_Meshes(Scene_Stream& stream, const Scene_Desc* scene, Mesh_Batch_Manager& batches)
{
    // The records point at the old objects until the next Render: end the list before they go.
    m_records[0].object = nullptr;
    m_draw_objects.reset();
    for (Owner_Ptr<Tridex_Object>& source : m_sources)
        source.Reset();
    m_mesh_stream = &stream;
    bool all = true;
    for (u32 row = 0; row < mesh_rows; ++row) {
        const u32 id = Mesh_Finder::Find_Mesh(stream, scene, JQZ_Core_Dec_2005::Generate_MiniMD5(mesh_table[row].name),
                                              Item_Name_Attribute);
        if (id != 0)
            batches.Load_Mesh_Object(m_sources[row], stream, id);
        // Covers both an unknown name and a failed load. The source stays empty, and Draw_Object
        // then returns null for that row.
        if (!m_sources[row]) {
            JQZ_LOG_ERROR("Bullet_Gfx_Manager: no bullet mesh \"%s\"; its bullets are not drawn.", mesh_table[row].name);
            all = false;
        }
    }
    // Only empty holders are made here; Draw_Object fills them one by one. Additive objects come
    // first and alpha objects after them, the numbering that Render_Bullets uses.
    m_draw_objects.reset(new Owner_Ptr<Tridex_Object>[additive_objects + alpha_objects]);
    // A batch belongs to the manager that created it, so another manager needs a new one. With the
    // same manager the old batch stays, still reading the same record array.
    if (m_batch_manager != &batches || !m_batch) {
        m_batch.Reset();
        batches.Create_Mesh_Batch(m_batch);
        m_batch_manager = &batches;
        if (m_batch)
            m_batch->Set_Records(m_records, m_records + max_draw_entries);
    }
    return all;
}

// Makes object i on its first use and returns the same one from then on. The row counts only on
// that first call, which works because an index always goes with the same row. Null means that no
// meshes are loaded or that this row's mesh is missing.
Tridex_Object* Bullet_Gfx_Manager::Draw_Object(u32 i, u32 row)
{
    if (!m_draw_objects || m_mesh_stream == nullptr || !m_sources[row])
        return nullptr;
    Owner_Ptr<Tridex_Object>& object = m_draw_objects[i];
    if (!object)
        object.Reset(new Tridex_Object(*m_mesh_stream, m_sources[row]->m_mesh));
    return object.Get();
}

void Bullet_Gfx_Manager::Create_Beam_Meshes(Minidex& minidex, const Generated_Mesh_Desc& base)
{
    for (u32 i = 0; i < 2 * beam_gfx_types; ++i) {
        // Two meshes share a look: i = 5 is the alpha mesh of look 2.
        const Beam_Look& look = beam_looks[i / 2];
        Generated_Mesh_Desc desc = base;
        desc.key = JQZ_Core_Dec_2005::Generate_MiniMD5(i % 2 == 0 ? look.additive_material : look.alpha_material);
        desc.vertex_count = beam_mesh_vertices;
        desc.render_slot = beam_render_slot;
        desc.primitive_type = Generated_Triangle_List;
        m_beam_nodes[i].Reset();
        minidex.Create_Generated_Mesh(m_beam_nodes[i], desc);
        Tridex_Generated_Mesh* mesh = Get_Beam_Mesh(i);
        if (mesh == nullptr)
            continue;
        {
            // An empty range keeps the mesh from showing anything before Render_Beams fills it.
            // The braces end the lock before the mesh is used further.
            Generated_Mesh_Lock lock(mesh);
            lock.Set_Vertex_Range(0, 0);
        }
        mesh->Set_Visible(true);
        if (i % 2 == 1) {
            // The alpha strip lies behind the additive one.
            Mtx44 behind = Mtx44::Identity();
            behind.m[14] = -0.1f;
            mesh->Set_World_Matrix(behind);
        }
    }
}

// Beams and bullets are set up one after the other. Without a ready master stream neither is;
// after that, a missing source, batch manager, resource set or scene costs only the bullets.
void Bullet_Gfx_Manager::Attach_To_Level(Minidex& minidex, Particle_Manager* particles, Stream_Scene_Source* source,
                                         Mesh_Batch_Manager* batches)
{
    const JQZ_ORVO::Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    if (database == nullptr) {
        JQZ_LOG_WARNING("Bullet_Gfx_Manager: no master stream; beams are not drawn.");
        return;
    }
    Generated_Mesh_Desc base;
    base.streamer = stream->Get_Streamer();
    base.table_block_id = static_cast<u32>(database->Get_Genmesh_Index());
    Create_Beam_Meshes(minidex, base);
    m_particle_sparks.m_particles = particles;
    // Without a particle manager m_sparks keeps its earlier value, and Spawn_Spark then does
    // nothing because m_particles is null.
    if (particles != nullptr)
        m_sparks = &m_particle_sparks;

    const Ref_Ptr<Resource_Set> global = Get_Global_Resource_Set();
    if (source == nullptr || batches == nullptr || !global)
        return;
    const u32 scene_id = Get_Game_Resource(Bullets_Scene_Resource);
    Resource_Handle scene;
    global->Get_Scene(scene, scene_id);
    // The database is asked only once the scene has resolved. Any block of 0 or less counts as not
    // found below.
    const s32 block = scene.Value() != nullptr ? database->Find(Resource_Both_Scene_Manifests, scene_id) : -1;
    if (block > 0)
        source->Get_Typed_Block(scene, static_cast<u32>(block), JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'N', 'E'));
    if (block <= 0 || scene.Value() == nullptr) {
        JQZ_LOG_ERROR("Bullet_Gfx_Manager: the bullets' scene is not loaded; bullets are not drawn.");
        return;
    }
    Load_Bullet_Meshes(*source, static_cast<const Scene_Desc*>(scene.Value()), *batches);
}

void Bullet_Gfx_Manager::Particle_Sparks::Spawn_Spark(u32 resource, const Mtx44& transform)
{
    if (m_particles != nullptr)
        m_particles->Spawn_One_Shot_By_Resource_Current(resource, transform, -1);
}

// Gives null for an index past the end, an empty node and a node of another type alike, so callers
// need only one test.
Tridex_Generated_Mesh* Bullet_Gfx_Manager::Get_Beam_Mesh(u32 i) const
{
    return i < 2 * beam_gfx_types ? dynamic_cast<Tridex_Generated_Mesh*>(m_beam_nodes[i].Get()) : nullptr;
}

// A full queue refuses the entry and returns false. Render_Bullets packs the queue index into 16
// bits, so max_entries must not exceed 65536.
bool Bullet_Gfx_Manager::Queue(const Bullet_Render_Entry& entry)
{
    if (m_queued >= max_entries)
        return false;
    m_queue[m_queued++] = entry;
    return true;
}

void Bullet_Gfx_Manager::Render(float dt, const View_Box& box)
{
    // Must run before the queue is copied and reset, since it reads m_queue and m_queued.
    Render_Bullets();
    std::memcpy(m_drawn, m_queue, sizeof(Bullet_Render_Entry) * m_queued);
    m_drawn_count = m_queued;
    m_queued = 0;
    Render_Beams(dt);
    m_box = box;
}

void Bullet_Gfx_Manager::Render_Bullets()
{
    // Two records per bullet, {mesh row, queue index}: sorted as numbers they fall in mesh order and,
    // within a mesh, in queue order, so each mesh's bullets are drawn together.
    u32 records = 0;
    for (u32 i = 0; i < m_queued; ++i) {
        const s32 type = m_queue[i].m_gfx_index;
        // A type outside the table adds no records but keeps its place in the queue, so there can
        // be fewer than two records per queued bullet.
        if (type < 0 || type >= static_cast<s32>(gfx_types))
            continue;
        // Type 4 at queue index 5 uses rows 3 and 5, giving the keys 3 * 65536 + 5 = 196613 and 5
        // * 65536 + 5 = 327685.
        m_sort[records++] = static_cast<u32>(gfx_type_rows[type][0]) << 16 | i;
        m_sort[records++] = static_cast<u32>(gfx_type_rows[type][1]) << 16 | i;
    }
    std::sort(m_sort, m_sort + records);

    u32 additive_placed = 0;
    u32 alpha_placed = 0;
    u32 drawn = 0;
    for (u32 r = 0; r < records; ++r) {
        const u32 row = m_sort[r] >> 16;
        const Bullet_Render_Entry& bullet = m_queue[m_sort[r] & 0xFFFF];
        const Mesh_Row& mesh = mesh_table[row];
        u32 object;
        Bullet_Pool_Object* pooled;
        if (mesh.additive) {
            // The count runs across all additive meshes, while the remainder by 16 stays the group
            // index, so no object is used twice and each keeps its mesh. If the first record has
            // group index 2 it takes object 2; a second with group index 3 takes 3 + 16 = 19. The
            // pool therefore needs 16 objects for every queued bullet, and the alpha pool 8.
            object = mesh.group_index + additive_sources * additive_placed++;
            pooled = &m_additive[object];
        } else {
            const u32 j = mesh.group_index + alpha_sources * alpha_placed++;
            pooled = &m_alpha[j];
            object = additive_objects + j;
        }
        // The quarter turn lays the mesh's x axis along the flight. At angle 0 and scale 1, c is 0
        // and s is -1, so the first matrix row starts {0, 1}, which is up. The scale acts on x and
        // y but leaves z alone.
        const float theta = bullet.m_angle - Half_Pi;
        const float c = std::cos(theta) * bullet.m_scale;
        const float s = std::sin(theta) * bullet.m_scale;
        Bullet_Draw_Entry& entry = m_draw[r];
        entry.m_world = Mtx44{{c, -s, 0.0f, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, bullet.m_x, bullet.m_y,
                               0.0f, 1.0f}};
        entry.m_object = static_cast<s32>(object);
        entry.m_sort_key = row;
        pooled->m_world = &entry.m_world;
        if (Tridex_Object* drawable = Draw_Object(object, row)) {
            // Points into m_draw, so the matrix holds only until the next Render overwrites that
            // entry. The record below takes its own copy.
            drawable->m_world_matrix = &entry.m_world;
            Mesh_Batch_Record& record = m_records[drawn++];
            std::memcpy(record.user_data, &entry.m_world, sizeof(entry.m_world));
            record.object = drawable;
            record.slot = drawable->m_render_slot;
        }
    }
    // Entries from a longer earlier frame may still lie behind the new ones, so each list gets an
    // end mark: -1 here and a null object below. A completely full list has no room for a mark and
    // ends at its limit.
    if (records < max_draw_entries)
        m_draw[records].m_object = -1;
    if (drawn < max_draw_entries)
        m_records[drawn].object = nullptr;
}

void Bullet_Gfx_Manager::Render_Beams(float dt)
{
    // All the meshes stay locked for the whole pass, because beams are visited in slot order and
    // the next one may add to any pair.
    Generated_Mesh_Lock locks[2 * beam_gfx_types] = {
        Generated_Mesh_Lock(Get_Beam_Mesh(0)),  Generated_Mesh_Lock(Get_Beam_Mesh(1)),
        Generated_Mesh_Lock(Get_Beam_Mesh(2)),  Generated_Mesh_Lock(Get_Beam_Mesh(3)),
        Generated_Mesh_Lock(Get_Beam_Mesh(4)),  Generated_Mesh_Lock(Get_Beam_Mesh(5)),
        Generated_Mesh_Lock(Get_Beam_Mesh(6)),  Generated_Mesh_Lock(Get_Beam_Mesh(7)),
        Generated_Mesh_Lock(Get_Beam_Mesh(8)),  Generated_Mesh_Lock(Get_Beam_Mesh(9)),
        Generated_Mesh_Lock(Get_Beam_Mesh(10)), Generated_Mesh_Lock(Get_Beam_Mesh(11)),
        Generated_Mesh_Lock(Get_Beam_Mesh(12)), Generated_Mesh_Lock(Get_Beam_Mesh(13)),
        Generated_Mesh_Lock(Get_Beam_Mesh(14)), Generated_Mesh_Lock(Get_Beam_Mesh(15)),
    };
    u32 counts[2 * beam_gfx_types] = {};
    Gfx_Random& random = Get_Gfx_Random();

    for (u32 i = 0; i < max_beams; ++i) {
        if (!Is_Beam(static_cast<s32>(i)))
            continue;
        Beam_Entry& beam = m_beams[i];
        // Unlimited life belongs to a beam whose bullet still holds it. Set_Beam_Flash replaces it
        // with a finite time, which this pass then runs down.
        const bool counting_down = beam.m_life != unlimited_life;
        if (counting_down)
            beam.m_life -= dt;
        if (beam.m_life <= 0.0f) {
            Free_Beam(i);
            continue;
        }
        // A held beam is drawn only if Update_Beam has run since the last pass. A fading one has
        // no bullet left to update it, so it is drawn again from its last ends.
        if (beam.m_dirty == 0 && !counting_down)
            continue;
        beam.m_dirty = 0;
        beam.m_time += dt;
        const Vec2 d{beam.m_end.x - beam.m_start.x, beam.m_end.y - beam.m_start.y};
        const float square = d.x * d.x + d.y * d.y;
        const float length = std::sqrt(square);
        // Such a short beam has no usable direction, and the division below could be by zero.
        if (square <= Tiny_Square || length < Tiny_Length)
            continue;
        const Vec2 u{d.x / length, d.y / length};
        // The cast turns a negative type into a large number, so one comparison catches both ends;
        // either way the beam is drawn as type 0.
        const u32 type = static_cast<u32>(beam.m_gfx_type) < beam_gfx_types ? static_cast<u32>(beam.m_gfx_type) : 0;
        // The factor is 1 / 0.35: the beam is opaque while at least 0.35 s of life remain and then
        // fades, with an alpha of 0.5 at 0.175 s.
        const float colour[4] = {1.0f, 1.0f, 1.0f, std::clamp(beam.m_life * 2.857143f, 0.0f, 1.0f)};
        for (u32 k : {2 * type + 1, 2 * type}) {
            if (Get_Beam_Mesh(k) == nullptr)
                continue;
            // Each call starts at the vertex count reached so far and its result becomes the new
            // count, so beams of one type follow each other in the same mesh.
            counts[k] = Beam_Geom_Helper::Build_Beam(locks[k], counts[k], beam.m_start, u, length, beam.m_time,
                                                     beam.m_width, k % 2 == 1 ? -6.0f : -2.7f, colour);
        }
        if (beam.m_spark_rate == 0.0f)
            continue;
        // The chance of sparks in this pass is a quarter of the rate, so a rate of 2 gives 0.5. A
        // negative rate, as Add_Beam sets, counts as 1 and gives 0.25; zero has already been
        // skipped.
        const float p = beam.m_spark_rate < 0.0f ? 0.25f : beam.m_spark_rate * 0.25f;
        // Drawn before the other tests, so the shared generator advances here even when the beam
        // is fading or has nowhere to send sparks.
        const float q = random.Next_Unit();
        if (counting_down || q >= p || m_sparks == nullptr)
            continue;
        const float angle = std::atan2(u.x, u.y);
        // Sparks stay 3.5 short of the far end, one for every 4 units of what is left and at least
        // one. Length 23.5 leaves 20 and gives 5 sparks; length 3 leaves 0 and gives a single
        // spark at the start.
        const float reach = std::max(length - 3.5f, 0.0f);
        const int n = std::max(static_cast<int>(reach * 0.25f), 1);
        for (int s = 0; s < n; ++s) {
            const float t = static_cast<float>(random.Next() % 16384) * reach / 16384.0f;
            Mtx44 transform = Mtx44::Identity();
            const float c = std::cos(angle), sn = std::sin(angle);
            transform.m[0] = c;
            transform.m[1] = sn;
            transform.m[4] = -sn;
            transform.m[5] = c;
            transform.m[12] = beam.m_start.x + u.x * t;
            transform.m[13] = beam.m_start.y + u.y * t;
            m_sparks->Spawn_Spark(beam_looks[type].spark_resource, transform);
        }
    }
    // Done for meshes without beams too: their count of 0 removes what the previous pass had left
    // in them.
    for (u32 k = 0; k < 2 * beam_gfx_types; ++k)
        locks[k].Set_Vertex_Range(0, counts[k]);
}

// Takes the first slot off the free list, or returns -1 when there is none. The caller keeps the
// index until it hands the beam over to Set_Beam_Flash.
s32 Bullet_Gfx_Manager::Add_Beam(s32 gfx_type)
{
    if (m_beams_used >= max_beams || m_free_beam < 0) {
        JQZ_LOG_ERROR("Too many beams active, ignoring latest.");
        return -1;
    }
    const s32 index = m_free_beam;
    Beam_Entry& beam = m_beams[index];
    m_free_beam = beam.m_next_free;
    beam.m_next_free = -1;
    // One bit stands for each slot, so max_beams cannot go beyond 32.
    m_beam_mask |= 1u << index;
    ++m_beams_used;
    beam.m_gfx_type = gfx_type;
    beam.m_spark_rate = -1.0f;
    beam.m_time = 0.0f;
    beam.m_life = unlimited_life;
    beam.m_flash = 0;
    // While its life is unlimited, a clean beam is passed over by Render_Beams, so the ends left
    // by the slot's former beam stay unseen until Update_Beam replaces them.
    beam.m_dirty = 0;
    return index;
}

// Puts the slot at the head of the list, so the last one freed is the first reused. Freeing a slot
// twice would link it to itself and spoil the count, so callers test Is_Beam first.
void Bullet_Gfx_Manager::Free_Beam(u32 index)
{
    m_beam_mask &= ~(1u << index);
    m_beams[index].m_next_free = m_free_beam;
    m_free_beam = static_cast<s32>(index);
    --m_beams_used;
}

// Only stores the values and marks the beam. Render_Beams clears the mark, so this must be called
// again before each pass in which a held beam is to show.
void Bullet_Gfx_Manager::Update_Beam(s32 index, const Vec2& start, const Vec2& end, float width, float spark_rate)
{
    if (!Is_Beam(index))
        return;
    Beam_Entry& beam = m_beams[index];
    beam.m_start = start;
    beam.m_end = end;
    beam.m_width = width;
    beam.m_spark_rate = spark_rate;
    beam.m_dirty = 1;
}

void Bullet_Gfx_Manager::Flag_Beam_Flash(s32 index)
{
    if (Is_Beam(index))
        m_beams[index].m_flash = 1;
}

// Ends the unlimited life, after which Render_Beams frees the slot without further calls. A
// flagged beam fades over beam_flash_time; any other gets 0 and is gone at the next pass without
// being drawn.
void Bullet_Gfx_Manager::Set_Beam_Flash(s32 index)
{
    if (Is_Beam(index))
        m_beams[index].m_life = m_beams[index].m_flash != 0 ? beam_flash_time : 0.0f;
}
