// Physical_Particle_Manager: pieces picked and thrown, entries moved by their bodies and faded.
#include "Game/World/Physical_Particle_Manager.h"

#include "Core/Log.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "System/Game_Resources.h"

#include <algorithm>
#include <box2d/b2_body.h>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// Pieces nearer than this to the object's centre on an axis are in its middle.
constexpr float Middle_Band = 0.3f;
/// Share of a mesh's extent (per side) that its collision box covers, before scaling.
constexpr float Box_Share = 0.3f;

// The band's edge belongs to the side, because the comparison is strict. With a centre of 2.0, a
// piece at 2.2 gives 0, one at 2.5 gives 1 and one at 1.5 gives -1.
s32 Side_Of(float p, float centre)
{
    if (std::fabs(p - centre) < Middle_Band)
        return 0;
    return p > centre ? 1 : -1;
}

void Log_Buffer_Full()
{
    JQZ_LOG_WARNING("Physical particle buffer is full, skipping spawn. (TODO: increase buffer or implement this so "
                    "that the oldest is removed from way)");
}

} // namespace

Physics_Body::Physics_Body(const Weak_Handle<Tridex_Mesh_Node>& mesh, const Weak_Handle<DG_Transform>& transform,
                           const AA_Box_2D& object_box, float density, float scale)
    : m_density(density)
{
    m_mesh.Copy_From(mesh);
    m_transform.Copy_From(transform);
    AA_Box bounds = {};
    // Without a mesh the bounds stay zero, so the collision box shrinks to a point at the local
    // origin.
    if (m_mesh)
        m_mesh->Get_Local_Bounds(bounds);
    // Half extents, so the share counts once to each side of the centre. A mesh from x = -1 to 3
    // at scale 1 has ex = 1.2 and cx = 1, which gives a box from -0.2 to 2.2.
    const float ex = (bounds.m_max.x - bounds.m_min.x) * Box_Share * scale;
    const float ey = (bounds.m_max.y - bounds.m_min.y) * Box_Share * scale;
    const float cx = (bounds.m_min.x + bounds.m_max.x) * 0.5f;
    const float cy = (bounds.m_min.y + bounds.m_max.y) * 0.5f;
    m_box = {cx - ex, cy - ey, cx + ex, cy + ey};

    float px = cx, py = cy;
    // Only the translation of the world matrix is added to the mesh centre. The sum is compared
    // with object_box, so that box must be in world space too.
    if (m_transform) {
        const Mtx44& world = m_transform->Get_World_Matrix();
        px += world.m[12];
        py += world.m[13];
    }
    const Vec2 centre = object_box.Get_Center();
    // The sides are worked out once, here, and stay as they are when the piece moves. Break_Up
    // selects by them later.
    m_side[0] = Side_Of(px, centre.x);
    m_side[1] = Side_Of(py, centre.y);
    // The mesh gets the addresses of the multiply and the add colour. Set_Colors of this class
    // only writes the array and does not call the mesh again, so the array must stay in place
    // while the mesh uses it.
    if (m_mesh)
        m_mesh->Set_Colors(m_colors, m_colors + 4);
}

Physics_Body::~Physics_Body()
{
    // Must come before the handle is released and the array dies, or the mesh would keep pointers
    // into a destroyed body.
    if (m_mesh)
        m_mesh->Set_Colors(nullptr, nullptr);
    m_mesh.Release();
    m_transform.Release();
}

void Physics_Body::Set_Colors(float r, float g, float b, float a)
{
    m_colors[0] = r;
    m_colors[1] = g;
    m_colors[2] = b;
    m_colors[3] = a;
    m_colors[4] = m_colors[5] = m_colors[6] = m_colors[7] = 0.0f;
}

Physics_Body_Set::Physics_Body_Set(const AA_Box_2D& object_box, DG_Collection* root)
{
    Build_Physics_Bodies(*this, root, object_box);
}

// This drops only the set's references. An entry of the manager that still moves a piece holds its
// own, so clearing does not end a flight.
void Physics_Body_Set::Clear()
{
    while (!m_bodies.Is_Empty())
        m_bodies.Pop_Back();
}

bool Physics_Body_Set::Any_Body_In_State_1() const
{
    for (const Ref_Ptr<Physics_Body>& body : m_bodies)
        if (body->Get_State() == Physics_Body::State_Flying)
            return true;
    return false;
}

void Find_Node_Component_Handle(u32 id, Weak_Handle<Tridex_Mesh_Node>& out)
{
    out.Release();
    Find_Component_Handle<Tridex_Mesh_Node>(id, out);
}

// Density and scale are local to each call, so children do not inherit them from their parent. A
// node that gives no piece is still searched for children that do.
void Build_Physics_Bodies(Physics_Body_Set& set, DG_Collection* node, const AA_Box_2D& object_box)
{
    if (node == nullptr)
        return;
    Weak_Handle<Tridex_Mesh_Node> mesh;
    Find_Node_Component_Handle(node->Get_Id(), mesh);
    bool piece = true;
    float density = 100.0f, scale = 1.0f;
    const Component_Parameter_List* parameters = node->Get_Parameter_List();
    if (parameters != nullptr && parameters->Is_Set()) {
        // A missing flag counts as a piece; only a record whose value is zero rules the node out.
        const Component_Parameter_Record* flag = parameters->Get_Record(Physics_Body_Set::no_piece_attribute);
        if (flag != nullptr && flag->m_value == 0) {
            piece = false;
        } else {
            // Another type than float leaves the default (without an error line).
            const Component_Parameter_Record* d = parameters->Get_Record(Physics_Body_Set::density_attribute);
            if (d != nullptr && d->m_type == 3)
                density = parameters->Get_Float(Physics_Body_Set::density_attribute, density);
            const Component_Parameter_Record* s = parameters->Get_Record(Physics_Body_Set::scale_attribute);
            if (s != nullptr && s->m_type == 3)
                scale = parameters->Get_Float(Physics_Body_Set::scale_attribute, scale);
        }
    }
    // The transform handle may stay empty. The piece is then placed by its mesh centre alone and
    // launched from the identity pose.
    if (mesh && piece) {
        Weak_Handle<DG_Transform> transform;
        Find_DG_Transform_Handle(node->Get_Id(), transform);
        set.Add(Ref_Ptr<Physics_Body>(new Physics_Body(mesh, transform, object_box, density, scale)));
    }
    for (u32 i = 0; i < node->Get_Component_Count(); ++i)
        if (DG_Collection* child = dynamic_cast<DG_Collection*>(node->Get_Component(i)))
            Build_Physics_Bodies(set, child, object_box);
}

// Translation sits in elements 12 to 14, so elements 0 to 2 are the image of the x axis: a quarter
// turn makes them (0, 0, 1).
Mtx44 Make_Rotation_Y(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Mtx44 m = {};
    m.m[0] = c;
    m.m[2] = s;
    m.m[5] = 1.0f;
    m.m[8] = -s;
    m.m[10] = c;
    m.m[15] = 1.0f;
    return m;
}

Physical_Particle_Manager::Physical_Particle_Manager(Collision_Manager* collision, Particle_Manager* particles)
    : m_collision(collision), m_particles(particles)
{
}

Physical_Particle_Manager::~Physical_Particle_Manager()
{
    while (m_entry_cnt > 0)
        m_entries[--m_entry_cnt] = Physical_Particle_Entry();
}

// Needs i below m_entry_cnt. The order of entries is not kept: removing index 1 from A B C D
// leaves A D C, so a caller that walks the entries must look at index i again.
void Physical_Particle_Manager::Remove_Entry(u32 i)
{
    // Done is set while the entry still holds its reference, which may be the last one. Break_Up
    // takes only resting pieces, so a done piece is not thrown again.
    if (m_entries[i].m_body)
        m_entries[i].m_body->Set_State(Physics_Body::State_Done);
    --m_entry_cnt;
    if (i != m_entry_cnt)
        std::swap(m_entries[i], m_entries[m_entry_cnt]);
    // Empties the vacated slot now, so that its rigid body, effect and piece are released here and
    // not when the slot is next filled.
    m_entries[m_entry_cnt] = Physical_Particle_Entry();
}

void Physical_Particle_Manager::Update(float dt)
{
    // The index moves on only when the entry stays. After a removal, slot i holds the former last
    // entry, which has not been aged yet in this update.
    for (u32 i = 0; i < m_entry_cnt;) {
        Physical_Particle_Entry& entry = m_entries[i];
        entry.m_time_left -= dt;
        Vec2 position = {0.0f, 0.0f};
        float angle = 0.0f;
        if (entry.m_rigid_body) {
            position = entry.m_rigid_body->Get_Body_Position();
            angle = entry.m_rigid_body->Get_Body_Angle();
        }
        Mtx44 m = Mtx44_Rot_Z(angle);
        m.m[12] = position.x;
        m.m[13] = position.y;
        m.m[14] = 0.0f;

        bool done;
        if (entry.m_instance) {
            entry.m_instance->Set_Transform(m);
            done = false;
            // An effect may outlive its time: it is stopped, then the entry keeps following its
            // body until the instance reports that it has finished. Stop is called on each update
            // until then.
            if (entry.m_time_left <= 0.0f) {
                entry.m_instance->Stop();
                done = entry.m_instance->Is_Finished();
            }
        } else {
            done = entry.m_time_left <= 0.0f;
        }
        if (entry.m_body) {
            // Full alpha down to 0.5 seconds left, then linear: 0.25 seconds gives 0.5, and zero
            // or less gives 0.
            const float fade = std::clamp(2.0f * entry.m_time_left, 0.0f, 1.0f);
            if (DG_Transform* transform = entry.m_body->Get_Transform())
                transform->Set_World_Matrix(m);
            // Written before the removal below, so a piece whose time has run out is left with
            // alpha 0 while its set may still hold it.
            entry.m_body->Set_Colors(1.0f, 1.0f, 1.0f, fade);
        }
        if (done)
            Remove_Entry(i);
        else
            ++i;
    }
}

void Physical_Particle_Manager::Spawn(u32 effect_resource, u32 shape_id, const Vec2& position, float angle,
                                      const Vec2& velocity, float angular_velocity, float lifetime, float density)
{
    // Checked before anything is made, so a full buffer creates neither an effect nor a body.
    if (m_entry_cnt >= max_entries) {
        Log_Buffer_Full();
        return;
    }
    Physical_Particle_Entry entry;
    // A resource number out of range only leaves out the effect; the body and the entry are still
    // made.
    if (m_particles != nullptr && effect_resource < Game_Resource::total_id_cnt) {
        m_particles->Spawn_Attached_Current(entry.m_instance, Get_Game_Resource(effect_resource), -1);
        if (entry.m_instance) {
            Mtx44 m = Make_Rotation_Y(angle);
            m.m[12] = position.x;
            m.m[13] = position.y;
            entry.m_instance->Set_Transform(m);
        }
    }
    if (m_collision != nullptr)
        entry.m_rigid_body =
            m_collision->Create_Shape_Body(shape_id, position, angle, velocity, angular_velocity, density);
    if (entry.m_rigid_body)
        entry.m_rigid_body->Set_Filter(Collision_Body::category_debris, Collision_Body::mask_debris);
    entry.m_time_left = lifetime > 0.0f ? lifetime : 10.0f;
    m_entries[m_entry_cnt++] = std::move(entry);
}

void Physical_Particle_Manager::Break_Up(Physics_Body_Set& set, const Break_Up_Params& params, s32 mode,
                                         float lifetime)
{
    if (mode <= 0) {
        for (u32 i = 0; i < set.Get_Count(); ++i)
            if (set.Get(i)->Get_State() == Physics_Body::State_Resting)
                Launch_Body(*set.Get(i), params, lifetime);
        return;
    }
    // The axis with the larger speed decides, and a tie goes to x. Velocity (3, -5) selects y with
    // direction -1.
    const u32 axis = std::fabs(params.m_velocity_y) > std::fabs(params.m_velocity_x) ? 1 : 0;
    // The sign of the component truncated to an integer (compared, so that no value overflows).
    const float component = axis == 1 ? params.m_velocity_y : params.m_velocity_x;
    // A component between -1 and 1 gives direction 0, so the middle pieces are then the chosen
    // side.
    const s32 direction = component >= 1.0f ? 1 : component <= -1.0f ? -1 : 0;

    Vector<Physics_Body*> list;
    // Refills the list with the pieces of one side that are still resting. The raw pointers hold
    // because the set keeps its references throughout the call.
    auto collect = [&](s32 side) {
        list.Clear();
        for (u32 i = 0; i < set.Get_Count(); ++i) {
            Physics_Body* body = set.Get(i);
            if (body->Get_State() == Physics_Body::State_Resting && body->Get_Side(axis) == side)
                list.Append(body);
        }
    };
    collect(direction);
    // Mode 1 throws the whole side and then puts the middle pieces in the list for the draw below.
    // Higher modes leave the side itself in the list. With direction 0, mode 1 has already thrown
    // the middle, so the second collect finds nothing.
    if (mode == 1) {
        for (Physics_Body* body : list)
            Launch_Body(*body, params, lifetime);
        collect(0);
    }
    const u32 n = list.Size();
    // n / 2 rounds down: five pieces give two draws, a single piece none. An empty list never
    // reaches the clamp, whose upper limit would be -1.
    for (u32 k = 0; k < n / 2; ++k) {
        const s32 i = std::clamp(s32(m_random.Next_Float() * float(n)), 0, s32(n) - 1);
        // An index can be drawn twice. The second draw finds the piece no longer resting and is
        // skipped, so n / 2 is the most that are thrown.
        if (list[u32(i)]->Get_State() == Physics_Body::State_Resting)
            Launch_Body(*list[u32(i)], params, lifetime);
    }
}

void Physical_Particle_Manager::Launch_Body(Physics_Body& body, const Break_Up_Params& params, float lifetime)
{
    const float speed = std::sqrt(params.m_velocity_x * params.m_velocity_x + params.m_velocity_y * params.m_velocity_y);
    Vec2 v = {params.m_velocity_x, params.m_velocity_y};
    // The velocity gives only the speed here. With the origin at (0, 0), a piece at (3, 4) and
    // velocity (0, 10), d becomes (0.6, 0.8) and v becomes (6, 8).
    if (params.m_radial) {
        Vec2 d = {0.0f, 0.0f};
        if (const DG_Transform* transform = body.Get_Transform()) {
            const Mtx44& world = transform->Get_World_Matrix();
            d = {world.m[12], world.m[13]};
        }
        d.x -= params.m_origin_x;
        d.y -= params.m_origin_y;
        const float length_sq = d.x * d.x + d.y * d.y;
        // Avoids dividing by a length of zero. A piece practically at the origin keeps its tiny d
        // and moves almost only by the random part below.
        if (length_sq > std::ldexp(1.0f, -46)) {
            const float length = std::sqrt(length_sq);
            d.x /= length;
            d.y /= length;
        }
        v = {d.x * speed, d.y * speed};
    }
    // The random part is up to a fifth of the speed on each axis. At speed 10, j is 2, and a draw
    // of 0.75 adds 1.
    const float j = 0.2f * speed;
    // The order of the draws (y, x, spin) is part of the result: swapping them changes the flights
    // that follow from the same random cursor.
    const float r1 = m_random.Next_Float();
    const float r2 = m_random.Next_Float();
    v.y += r1 * 2.0f * j - j;
    v.x += r2 * 2.0f * j - j;
    const float spin = m_random.Next_Float() * 0.8f + 0.2f;
    Add_Flying_Body(body, v, spin, lifetime);
}

void Physical_Particle_Manager::Add_Flying_Body(Physics_Body& body, const Vec2& velocity, float spin, float lifetime)
{
    // A piece without a free entry is hidden and marked done, so it neither stays in view at its
    // old place nor gets picked by a later break-up.
    if (m_entry_cnt >= max_entries) {
        body.Set_State(Physics_Body::State_Done);
        body.Set_Colors(1.0f, 1.0f, 1.0f, 0.0f);
        Log_Buffer_Full();
        return;
    }
    body.Set_State(Physics_Body::State_Flying);
    Mtx44 m = Mtx44::Identity();
    if (const DG_Transform* transform = body.Get_Transform())
        m = transform->Get_World_Matrix();
    if (m_particles != nullptr)
        m_particles->Spawn_One_Shot_By_Resource_Current(debris_resource, m, -1);

    Physical_Particle_Entry entry;
    // The angle comes from elements 4 and 5. A common positive scale cancels out: 0.5 and 0.5 give
    // the same pi / 4 as 1 and 1.
    if (m_collision != nullptr)
        entry.m_rigid_body = m_collision->Create_Dynamic_Box_Body({m.m[12], m.m[13]}, std::atan2(m.m[4], m.m[5]),
                                                                  velocity, spin, body.Get_Box(), body.Get_Density(),
                                                                  0.9f, 0.0f);
    // Pieces fall under the world's gravity onto the level, never onto each other.
    if (entry.m_rigid_body)
        entry.m_rigid_body->Set_Filter(Collision_Body::category_debris, Collision_Body::mask_debris);
    // The extra random draw happens only without a given lifetime, so the lifetime argument also
    // affects the draws of later pieces.
    entry.m_time_left = lifetime > 0.0f ? lifetime : 3.0f + 2.0f * m_random.Next_Float();
    // A second reference beside the set's own, which keeps the piece alive until the entry is
    // removed.
    entry.m_body = Ref_Ptr<Physics_Body>(&body);
    m_entries[m_entry_cnt++] = std::move(entry);
}

// Call this before the set is cleared, since entries are found through the set's pieces. The
// pieces become done without a fade and keep their last pose and colours.
void Physical_Particle_Manager::Unregister(Physics_Body_Set& set)
{
    for (u32 b = 0; b < set.Get_Count(); ++b) {
        Physics_Body* body = set.Get(b);
        if (body->Get_State() != Physics_Body::State_Flying)
            continue;
        for (u32 i = 0; i < m_entry_cnt; ++i)
            if (m_entries[i].m_body.Get() == body) {
                Remove_Entry(i);
                // One entry at most holds a piece, because only resting pieces are launched, so
                // the search can end here.
                break;
            }
    }
}

Owner_Ptr<Physical_Particle_Manager> Create_Physical_Particle_Manager(Collision_Manager* collision,
                                                                     Particle_Manager* particles)
{
    return Owner_Ptr<Physical_Particle_Manager>(new Physical_Particle_Manager(collision, particles));
}

void Physical_Particle_Manager::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    constexpr u32 words = 8;
    // One word for the count, then eight for each entry. Entries are written in array order, so
    // the swaps made by removals show in the record.
    u32 entries[max_entries * words + 1];
    u32* at = entries;
    *at++ = m_entry_cnt;
    for (u32 i = 0; i < m_entry_cnt; ++i) {
        const Physical_Particle_Entry& entry = m_entries[i];
        const b2Body* body = entry.m_rigid_body ? entry.m_rigid_body->Get_Physics_Body() : nullptr;
        const b2Vec2 position = body != nullptr ? body->GetPosition() : b2Vec2(0.0f, 0.0f);
        const b2Vec2 velocity = body != nullptr ? body->GetLinearVelocity() : b2Vec2(0.0f, 0.0f);
        at[0] = State_Bits(entry.m_time_left);
        // All bits set marks an entry without a piece, which no value of State can be mistaken
        // for.
        at[1] = entry.m_body ? u32(entry.m_body->Get_State()) : 0xFFFFFFFFu;
        at[2] = State_Bits(position.x);
        at[3] = State_Bits(position.y);
        at[4] = State_Bits(body != nullptr ? body->GetAngle() : 0.0f);
        at[5] = State_Bits(velocity.x);
        at[6] = State_Bits(velocity.y);
        at[7] = State_Bits(body != nullptr ? body->GetAngularVelocity() : 0.0f);
        at += words;
    }
    // Only the filled part is handed over: two entries make 17 words, or 68 bytes.
    recorder.Record(owner_id, 1, entries, u32(at - entries) * 4, 0);
    recorder.Record_Random(owner_id, 2, m_random);
}
