// Attached_Obj: following the owner's bone, the six rotation modes, detaching and polarity looks.
#include "Game/Entities/Attached_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Entity_Base.h"
#include "Game/Entities/Flow_Align.h"
#include "Game/Entities/Hit_Reaction_Table.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Places an object relative to its owner and passes the resulting matrix to the object's own
// protoscene and collision shape. Update_Transform takes that matrix from the owner's bone, scale,
// rotation and position, or, after Detach, from a short free flight. If the owner's protoscene has
// a root transform node, a graph node depending on it drives this; otherwise Update does. Matrices
// work on row vectors: products apply from left to right, and the translation sits in elements 12
// to 14.
constexpr float Pi = 3.14159265358979f;

Mtx44 Translation(float x, float y, float z)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Mtx44 Scale(float x, float y)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = x;
    m.m[5] = y;
    return m;
}

Mtx44 Rot_Y(float a)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::cos(a);
    m.m[2] = std::sin(a);
    m.m[8] = -std::sin(a);
    m.m[10] = std::cos(a);
    return m;
}

// With row vectors a positive angle turns the x axis towards negative y: for Pi / 2, (1, 0, 0)
// becomes (0, -1, 0).
Mtx44 Rot_Z(float a)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::cos(a);
    m.m[1] = -std::sin(a);
    m.m[4] = std::sin(a);
    m.m[5] = std::cos(a);
    return m;
}

} // namespace

/// Runs Update_Transform whenever the graph updates it, after the owner's protoscene.
class Attached_Obj::Transform_Updater final : public DG_Node {
public:
    Transform_Updater(u32 system_id, Attached_Obj& object) : DG_Node(system_id), m_object(object) {}
    void Update(float dt) override { m_object.Update_Transform(dt); }

private:
    Attached_Obj& m_object;
};

// The owner must not be null and must stay alive while transforms are updated, since its pointer
// is kept and read each time.
Attached_Obj::Attached_Obj(Entity_Base* owner, const Attached_Obj_Info& info, bool owner_dual_identity)
    : m_owner(owner), m_obj_def(info), m_owner_dual_identity(owner_dual_identity), m_flow_align(info.flow_align)
{
    Protoscene_Helper* owner_proto = owner->Get_Proto();
    if (info.bone_id != 0 && owner_proto)
        m_bone_index = owner_proto->Find_Bone_Index(info.bone_id);

    // Without a protoscene id m_proto stays null, and the object is just a position that follows
    // the owner; the other methods therefore test m_proto.
    if (info.proto_md5 != 0) {
        m_proto = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper());
        m_proto->Load(info.proto_md5, info.global_proto, nullptr, 0, 0, owner->Get_Scale());
        m_proto->Create_Collision_Obj(owner, {1.0f, 1.0f});
        Apply_Flow_Align();
    }

    m_position = owner->Get_Position();
    // With a length of 0.05 or less the info's scale is ignored and the owner's is used.
    m_scale_used = info.length > 0.05f ? info.scale : owner->Get_Scale();

    if (owner_proto)
        if (DG_Transform* owner_root = owner_proto->Get_Root_Transform_Node()) {
            m_transform_updater = std::make_unique<Transform_Updater>(owner_root->Get_System_Id(), *this);
            m_transform_updater->Add_Dependency(*owner_root);
            m_transform_updater->Mark_Dirty();
        }
}

Attached_Obj::~Attached_Obj()
{
    // The updater holds a reference to this object, so it goes first, before the members its
    // update would touch.
    m_transform_updater.reset();
    if (m_proto) {
        // The protoscene is held by a counted reference and may outlive this object, so its
        // collision shape must not keep pointing at the owner.
        if (Collision_Object* collision = m_proto->Get_Collision_Object())
            collision->Set_Owner(nullptr);
        m_proto.Reset();
    }
}

void Attached_Obj::Update(float dt)
{
    if (m_proto)
        if (Collision_Object* collision = m_proto->Get_Collision_Object())
            if (collision->Is_Enabled() != m_collidable) {
                // Enabling waits while something blocks the shape; tried again each frame.
                if (!m_collidable || !collision->Is_Blocked())
                    collision->Set_Enabled(m_collidable);
            }
    // Only one of the two drivers may run: Detached_Transform advances the flight by dt, so a
    // second call in a frame would move the object twice and shorten its life.
    if (!m_transform_updater)
        Update_Transform(dt);
    m_custom_angle += m_obj_def.rot_speed * dt;
}

void Attached_Obj::Update_Transform(float dt)
{
    // Once the life has run out the matrix comes from the owner again, but the last flight step
    // has already hidden the protoscene.
    const Mtx44 m = (m_is_detached && m_detach_life > 0.0f) ? Detached_Transform(dt) : Get_World_Transform();
    if (m_proto) {
        m_proto->Set_World_Matrix(m);
        m_proto->Set_Collision_Transform_From_Matrix(m);
    }
    // Stored while attached as well, so that a flight starts from the last attached position.
    m_position = {m.m[12], m.m[13]};
}

Mtx44 Attached_Obj::Get_World_Transform() const
{
    const Vec2& at = m_owner->Get_Position();
    const float facing = m_owner->Get_Facing_Dir() < 0 ? -1.0f : 1.0f;
    // The x offset is mirrored with the facing: an offset of 0.5 on an owner at x = 10 gives 10.5
    // facing right and 9.5 facing left.
    const Vec3 p = {at.x + facing * m_obj_def.offset.x, at.y + m_obj_def.offset.y,
                    m_owner->Get_Spare_Vector().x + m_obj_def.offset.z};
    Mtx44 w;
    if (m_obj_def.bone_id == 0) {
        w = Scale(m_scale_used.x, m_scale_used.y) * Translation(p.x, p.y, p.z);
    } else {
        const Protoscene_Helper* owner_proto = m_owner->Get_Proto();
        const Mtx44 bone = owner_proto ? owner_proto->Get_Bone_Matrix(m_bone_index) : Mtx44::Identity();
        // The bone comes first, so its offset is scaled and rotated about the owner's origin
        // before the move: a bone at x = 0.5 with owner scale 2, no rotation and p.x = 10 lands at
        // 11.
        w = bone * Scale(m_owner->Get_Scale().x, m_owner->Get_Scale().y) * Rot_Z(m_owner->Get_Rotation()) *
            Translation(p.x, p.y, p.z);
    }
    return m_local * Local_Transform(w);
}

Mtx44 Attached_Obj::Local_Transform(const Mtx44& w) const
{
    Mtx44 supplied;
    // A transform source that supplies a matrix overrides the rotation mode altogether.
    if (m_transform_source && m_transform_source->Get_Attached_Transform(*this, supplied))
        return supplied;
    // Keeps only the position of w; modes built on t drop its rotation and scale, while
    // ROTATE_CUSTOM and the default keep the whole of w.
    const Mtx44 t = Translation(w.m[12], w.m[13], w.m[14]);
    const float a = m_owner->Get_Facing_Dir() == -1 ? Pi / 2.0f : -Pi / 2.0f;
    switch (m_obj_def.rot_mode) {
    case ROTATE_NONE:
        return t;
    case ROTATE_BONE:
        return m_proto ? w : Rot_Y(a) * Rot_Z(-std::atan2(w.m[4], w.m[5])) * t;
    case ROTATE_FACING_DIR:
        return Rot_Y(a) * t;
    case ROTATE_OWNER:
        return Rot_Z(m_owner->Get_Rotation()) * t;
    case ROTATE_CUSTOM:
        return Rot_Y(m_custom_angle) * w;
    case ROTATE_BONE_NORMAL:
        // Elements 4 and 5 are the y axis of w in the gameplay plane. If they hold sin a and cos
        // a, these rows equal Rot_Z(a), so any tilt out of the plane is dropped.
        return Mtx44{{w.m[5], -w.m[4], 0.0f, 0.0f, w.m[4], w.m[5], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, w.m[12], w.m[13],
                      0.0f, 1.0f}};
    default:
        return w;
    }
}

void Attached_Obj::Detach(u32 attack_type, float attack_direction, const Hit_Reaction_Table* reactions)
{
    m_is_detached = true;
    m_detach_life = m_obj_def.detach_life;
    // Attack types 2 and 4 share the reaction of type 1.
    const u32 hit = (attack_type == 2 || attack_type == 4) ? 1 : attack_type;
    const Vec2* reaction = reactions ? reactions->Lookup(0, 0, hit, true, false) : nullptr;
    // With direction 1 a reaction of (3, 5) gives a velocity of (-3, 5). Without a reaction the
    // object drops from rest.
    m_detach_velocity = reaction ? Vec2{-attack_direction * reaction->x, reaction->y} : Vec2{0.0f, 0.0f};
}

Mtx44 Attached_Obj::Detached_Transform(float dt)
{
    float& vx = m_detach_velocity.x;
    if (vx != 0.0f) {
        const float before = vx;
        vx -= (vx > 0.0f ? 1.0f : -1.0f) * detach_drag * dt;
        // Drag may stop the object but not push it back: a speed of 0.1 less a step of 0.3 would
        // be -0.2, so the change of sign sets it to 0.
        if ((before > 0.0f) != (vx > 0.0f))
            vx = 0.0f;
    }
    m_detach_velocity.y -= detach_gravity * dt;
    m_position.x += m_detach_velocity.x * dt;
    m_position.y += m_detach_velocity.y * dt;
    const Mtx44 m = Scale(m_scale_used.x, m_scale_used.y) * Translation(m_position.x, m_position.y, 0.0f);
    m_detach_life -= dt;
    if (m_proto) {
        // The life is reduced before this test, so the step that uses it up hides the object.
        // Until then detach_flash toggles the visibility on every step.
        if (m_detach_life <= 0.0f)
            m_proto->Set_Visible(false, true);
        else if (m_obj_def.detach_flash)
            m_proto->Set_Visible(!m_proto->Is_Visible(), true);
    }
    return m;
}

s32 Attached_Obj::Current_Alignment() const
{
    // The owner's alignment is read on each call, so an object without its own follows the owner's
    // changes.
    return Flow_Align::Is_Defined(m_flow_align) ? m_flow_align : m_owner->Get_Flow_Align();
}

void Attached_Obj::Apply_Flow_Align()
{
    const s32 alignment = Current_Alignment();
    if (!m_obj_def.align_blend_anim_haxor && m_owner_dual_identity && m_obj_def.has_dual_identity && m_proto) {
        const char* subset = alignment == Flow_Align::DARK ? "dark" : alignment == Flow_Align::LIGHT ? "light" : "neutral";
        m_proto->Set_Visible_Subset(JQZ_Core_Dec_2005::Generate_MiniMD5(subset));
    }
}

void Attached_Obj::Set_Flow_Align(s32 alignment)
{
    // A swap is resolved against the effective alignment, including one inherited from the owner;
    // anything other than LIGHT becomes LIGHT. Only the value is stored, and Apply_Flow_Align
    // turns it into a look.
    if (alignment == Flow_Align::SWAP)
        alignment = Current_Alignment() == Flow_Align::LIGHT ? Flow_Align::DARK : Flow_Align::LIGHT;
    m_flow_align = alignment;
}

void Attached_Obj::Set_Visible(bool visible)
{
    if (m_proto)
        m_proto->Set_Visible(visible, true);
    Apply_Flow_Align();
}

void Attached_Obj::Set_Visibility_Colors(const float* multiply, const float* add)
{
    if (m_proto && !m_is_detached)
        m_proto->Set_Visibility_Colors(multiply, add);
}

void Attached_Obj::Set_Collidable(bool on)
{
    if (!m_proto)
        return;
    // Switching on only records the wish, and Update enables the shape once nothing blocks it;
    // switching off takes effect at once.
    m_collidable = on;
    if (!on)
        if (Collision_Object* collision = m_proto->Get_Collision_Object())
            collision->Set_Enabled(false);
}
