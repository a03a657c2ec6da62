// Attached_Obj: following the owner's bone, the six rotation modes, detaching, polarity looks,
// the anim script and blend animation, particles and the spawner.
#include "Game/Entities/Proto/Attached_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/Anim_Lisp_Interpreter.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Actors/Hit_Reaction_Table.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "Resources/Resource_Set.h"
#include "System/Blend_Mesh_Util.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr float Pi = 3.14159265358979f;

// Elements 12 to 14 hold the position. Local_Transform and Update_Transform read it back from
// there, so the layout must stay the same in all three places.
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

// At a = Pi / 2 the first row becomes (0, 0, 1), so the x axis is turned into depth.
// Local_Transform uses this quarter turn to face an object left or right.
Mtx44 Rot_Y(float a)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::cos(a);
    m.m[2] = std::sin(a);
    m.m[8] = -std::sin(a);
    m.m[10] = std::cos(a);
    return m;
}

// The sine sits in element 4 and the cosine in element 5. The bone modes of Local_Transform read
// the angle out of these same two elements.
Mtx44 Rot_Z(float a)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::cos(a);
    m.m[1] = -std::sin(a);
    m.m[4] = std::sin(a);
    m.m[5] = std::cos(a);
    return m;
}

// Shared by every attached object in the process; null selects the built-in lookup.
Attached_Blend_Finder g_blend_finder = nullptr;

} // namespace

void Set_Attached_Blend_Finder(Attached_Blend_Finder finder)
{
    g_blend_finder = finder;
}

void Find_Attached_Blend_Animation(Owner_Ptr<Blend_Animator>& out, Protoscene_Helper& proto, u32 id, bool global,
                                   const Level_Services* level)
{
    // Emptied first, so that each early return below leaves no animator from an earlier call in
    // it.
    out.Reset();
    // An installed finder replaces the lookup completely: if it leaves out empty, the game's
    // resources are not tried afterwards.
    if (g_blend_finder != nullptr) {
        g_blend_finder(out, proto, id, global);
        return;
    }
    // The animation plays onto the protoscene's (first) blend mesh; without one there is nothing to drive.
    const Proto_Mesh_Set& blends = proto.Get_Mesh_Data_Blend();
    if (blends.Get_Count() == 0)
        return;
    // Stays null for a global animation or when no level is running. The local reference keeps the
    // level's set alive until the search has returned.
    const Ref_Ptr<Resource_Set> level_set =
        !global && Level_In_Game(level) ? level->game->Get_Level_Resource_Set() : Ref_Ptr<Resource_Set>();
    Find_Blend_Animation(out, blends.Get_Entry(0).m_blend, id, global, level_set.Get());
}

/// Runs Update_Transform whenever the graph updates it, after the owner's protoscene.
class Attached_Obj::Transform_Updater final : public DG_Node {
public:
    // Keeps a plain reference to the object, which is sound because the object owns this node and
    // destroys it first.
    Transform_Updater(u32 system_id, Attached_Obj& object) : DG_Node(system_id), m_object(object) {}
    void Update(float dt) override { m_object.Update_Transform(dt); }

private:
    Attached_Obj& m_object;
};

Attached_Obj::Attached_Obj(Entity_Base* owner, const Attached_Obj_Info& info, bool owner_dual_identity)
    : m_owner(owner), m_obj_def(info), m_owner_dual_identity(owner_dual_identity), m_flow_align(info.flow_align)
{
    // May be null, in which case there is no bone to look up and no transform node to follow. The
    // owner itself must not be null.
    Protoscene_Helper* owner_proto = owner->Get_Proto();
    if (info.bone_id != 0 && owner_proto)
        m_bone_index = owner_proto->Find_Bone_Index(info.bone_id);

    Create_Particles();

    if (info.proto_md5 != 0) {
        // This branch leaves m_proto empty and fills the two spares instead; the call to
        // Apply_Flow_Align after it brings out the one that fits the alignment.
        if (info.align_blend_anim_haxor) {
            Create_Light_Dark_Protos();
        } else {
            m_proto = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(owner->Get_Level()));
            m_proto->Load(info.proto_md5, info.global_proto, nullptr, 0, 0, owner->Get_Scale());
            m_proto->Create_Collision_Obj(owner, {1.0f, 1.0f});
            if (info.blend_anim_id != 0)
                Find_Attached_Blend_Animation(m_animator, *m_proto, info.blend_anim_id, info.global_blend_anim,
                                              owner->Get_Level());
        }
        // Has to follow both branches, since for a light and dark pair this is the step that gives
        // the object its first protoscene.
        Apply_Flow_Align();
    }

    if (info.spawn_type_md5 != 0)
        Create_Spawner();

    // A starting value; the first Update_Transform overwrites it with the position of the full
    // transform.
    m_position = owner->Get_Position();
    // A scale left near (0, 0) means none was given: the owner's scale is used.
    m_scale_used = std::sqrt(info.scale.x * info.scale.x + info.scale.y * info.scale.y) > 0.05f ? info.scale
                                                                                                  : owner->Get_Scale();

    if (owner_proto)
        if (DG_Transform* owner_root = owner_proto->Get_Root_Transform_Node()) {
            // With this node the graph calls Update_Transform, and the dependency on the owner's
            // root puts that after the owner has moved, so the bone matrix is not a frame old. If
            // the owner has no root node, no updater is made and Update does the placing itself.
            m_transform_updater = std::make_unique<Transform_Updater>(owner_root->Get_System_Id(), *this);
            m_transform_updater->Add_Dependency(*owner_root);
            if (DG_Transform* own_root = m_proto ? m_proto->Get_Root_Transform_Node() : nullptr)
                m_transform_updater->Add_Dependency(*own_root);
            // Marked dirty so that the object is placed by the graph without waiting for the owner
            // to move first.
            m_transform_updater->Mark_Dirty();
        }
}

Attached_Obj::~Attached_Obj()
{
    // Goes first because the node refers back to this object and depends on the root of its
    // protoscene, both of which are about to be taken apart.
    m_transform_updater.reset();
    // Needs m_particles and m_particle_count still intact, so the effects are stopped here and
    // released at the end.
    Stop_Particles();
    m_animator.Reset();
    for (Owner_Ptr<Blend_Animator>& animator : m_spare_animators)
        animator.Reset();
    for (Ref_Ptr<Protoscene_Helper>& spare : m_spare_protos)
        spare.Reset();
    if (m_proto) {
        m_proto.Reset();
    }
    m_generator.reset();
    for (u32 i = 0; i < m_particle_count; ++i)
        m_particles[i].Reset();
    m_particle_count = 0;
}

void Attached_Obj::Create_Particles()
{
    if (m_obj_def.particle_md5 == 0)
        return;
    Particle_Manager* particles = Level_Particles(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    if (particles == nullptr)
        return;
    // More than the room is invalid data: the first ones are kept.
    const u32 count = static_cast<u32>(std::clamp<s32>(m_obj_def.count, 0, static_cast<s32>(max_particles)));
    if (m_obj_def.count > static_cast<s32>(max_particles))
        JQZ_LOG_ERROR("Attached_Obj: %d particle effects asked for, at most %u kept", m_obj_def.count, max_particles);
    // Failed spawns are skipped and the rest packed together: of five effects with the second
    // failing, four end up in places 0 to 3. The other loops rely on this and use each entry below
    // m_particle_count without a null check.
    for (u32 i = 0; i < count; ++i) {
        Ref_Ptr<Particle_Effect_Instance> instance;
        particles->Spawn_Attached(instance, Particle_Layer(*particles), m_obj_def.particle_md5, m_obj_def.draw_slot);
        if (!instance)
            continue;
        // Effects are attached silent and emit nothing until Set_Pfx_Rate gives them a rate.
        instance->Set_Rate(0.0f);
        m_particles[m_particle_count++] = std::move(instance);
    }
}

void Attached_Obj::Create_Light_Dark_Protos()
{
    // Index 0 is the dark look and 1 the light one, as in Swap_Light_Dark. A look without a mesh
    // id leaves its place empty, which the swap takes to mean that there is nothing to change to.
    for (u32 i = 0; i < 2; ++i) {
        if (m_obj_def.blend_mesh_ids[i] == 0)
            continue;
        Ref_Ptr<Protoscene_Helper> proto(new Protoscene_Helper(m_owner->Get_Level()));
        // The pair is loaded as global whatever the definition's global_proto says; only the blend
        // animation follows its own global flag.
        proto->Load(m_obj_def.blend_mesh_ids[i], true, nullptr, 0, 0, m_owner->Get_Scale());
        // A spare waits hidden until its look is shown.
        proto->Set_Visible(false, true);
        if (m_obj_def.blend_anim_ids[i] != 0)
            Find_Attached_Blend_Animation(m_spare_animators[i], *proto, m_obj_def.blend_anim_ids[i],
                                          m_obj_def.global_blend_anim, m_owner->Get_Level());
        m_spare_protos[i] = std::move(proto);
    }
}

void Attached_Obj::Create_Spawner()
{
    // The game counts its spawners and never restarts, so spawners of different owners (and
    // levels) of one game never share an id; another game in the process counts its own.
    Level_Services* level = m_owner->Get_Level();
    // Counted up before use, so the first spawner of a game gets 1024 + 1 = 1025. On_Event
    // recognises its own children by this id, which is why two spawners must not share one.
    const u32 obj_id = first_spawner_id + (level != nullptr ? ++level->spawners_made : 1);
    m_generator = std::make_unique<Entity_Generator>(obj_id, m_owner->Get_Position(), m_owner->Get_Rotation());
    // The spawner creates its entities in its owner's level.
    m_generator->Set_Level(level);
    // A polarity given for the spawned entities wins over the object's own. Apply_Flow_Align makes
    // the same test, so a fixed one is not overwritten later.
    const s32 alignment = Flow_Align::Is_Defined(m_obj_def.spawn_flow_align) ? m_obj_def.spawn_flow_align
                                                                              : Current_Alignment();
    m_generator->Set_Flow_Align_Raw(alignment);
    // Only ever spawned on demand, and never done.
    m_generator->Set_Attribute(Generate_MiniMD5("spawn_interval"), Lua_Attribute_Value::Number(-1.0f));
    m_generator->Set_Attribute(Generate_MiniMD5("entity_id"), Lua_Attribute_Value::Id(m_obj_def.spawn_type_md5));
    m_generator->Set_Attribute(Generate_MiniMD5("kills_required"), Lua_Attribute_Value::Id(0));
}

void Attached_Obj::Update(float dt)
{
    // The wanted state is compared with the body's actual state on each call, which is what lets a
    // delayed switch be tried again without a separate flag.
    if (m_proto)
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            if (collision->Has_Physics_Body() != m_collidable) {
                // Turning solid waits while a player stands inside the shape; tried again each frame.
                if (!m_collidable || !collision->Overlaps_Mover())
                    collision->Set_Physics_Enabled(m_collidable);
            }
    // Only for owners without a root transform node. Running it here as well as from the graph
    // would move a detached object twice in one frame.
    if (!m_transform_updater)
        Update_Transform(dt);
    // Advanced in every mode, though only ROTATE_CUSTOM reads it. The change shows from the next
    // placement on when the transform was updated just above.
    m_custom_angle += m_obj_def.rot_speed * dt;
}

void Attached_Obj::Update_Transform(float dt)
{
    // Detached_Transform moves the object and uses up its life by dt, so it must run once per time
    // step; Get_World_Transform changes nothing and may be called at will.
    const Mtx44 m = (m_is_detached && m_detach_life > 0.0f) ? Detached_Transform(dt) : Get_World_Transform();
    if (m_proto) {
        m_proto->Set_World_Matrix(m);
        m_proto->Set_Collision_Transform_From_Matrix(m);
    }
    if (Has_Persistent_Particles())
        for (u32 i = 0; i < m_particle_count; ++i)
            m_particles[i]->Set_Transform(m);
    // Written back on the attached path too, so that a later Detach starts its flight from where
    // the object was last placed and not from the owner's origin.
    m_position = {m.m[12], m.m[13]};
}

Mtx44 Attached_Obj::Get_World_Transform() const
{
    const Vec2& at = m_owner->Get_Position();
    const float facing = m_owner->Get_Facing_Dir() < 0 ? -1.0f : 1.0f;
    // Only the sideways offset is mirrored by the facing: with the owner at x = 10 and an offset
    // of 2, the object sits at 12 facing right and at 8 facing left.
    const Vec3 p = {at.x + facing * m_obj_def.offset.x, at.y + m_obj_def.offset.y,
                    m_owner->Get_Spare_Vector().x + m_obj_def.offset.z};
    Mtx44 w;
    if (m_obj_def.bone_id == 0) {
        // Without a bone the scale chosen in the constructor applies, and the owner's rotation is
        // left to the rotation mode.
        w = Scale(m_scale_used.x, m_scale_used.y) * Translation(p.x, p.y, p.z);
    } else {
        const Protoscene_Helper* owner_proto = m_owner->Get_Proto();
        const Mtx44 bone = owner_proto ? owner_proto->Get_Bone_Matrix(m_bone_index) : Mtx44::Identity();
        // The bone matrix comes first and is then scaled, turned and moved with the owner. Since
        // the offset is part of the last step, it is not turned along with the bone. This path
        // uses the owner's scale, not m_scale_used.
        w = bone * Scale(m_owner->Get_Scale().x, m_owner->Get_Scale().y) * Rot_Z(m_owner->Get_Rotation()) *
            Translation(p.x, p.y, p.z);
    }
    // The local matrix is applied on top of whatever Local_Transform returns, including a
    // transform supplied by the owner's source.
    return m_local * Local_Transform(w);
}

Mtx44 Attached_Obj::Local_Transform(const Mtx44& w) const
{
    Mtx44 supplied;
    // A source that answers true overrides every rotation mode; one that answers false leaves the
    // object to the rules below.
    if (m_transform_source && m_transform_source->Get_Attached_Transform(*this, supplied))
        return supplied;
    // Carries nothing but the position, so the modes built on t drop the scale and rotation held
    // in w.
    const Mtx44 t = Translation(w.m[12], w.m[13], w.m[14]);
    // A quarter turn about the vertical axis, to one side when the owner faces -1 and to the other
    // side otherwise.
    const float a = m_owner->Get_Facing_Dir() == -1 ? Pi / 2.0f : -Pi / 2.0f;
    switch (m_obj_def.rot_mode) {
    case ROTATE_NONE:
        return t;
    case ROTATE_BONE:
        // An object with a protoscene takes w whole, scale included. One with only particles or a
        // spawner gets a matrix without scale, built from the facing turn, an angle taken from w's
        // second row, and the position.
        return m_proto ? w : Rot_Y(a) * Rot_Z(-std::atan2(w.m[4], w.m[5])) * t;
    case ROTATE_FACING_DIR:
        return Rot_Y(a) * t;
    case ROTATE_OWNER:
        return Rot_Z(m_owner->Get_Rotation()) * t;
    case ROTATE_CUSTOM:
        // The spin comes before w, so the object turns about its own axis and keeps the bone's
        // scale and position.
        return Rot_Y(m_custom_angle) * w;
    case ROTATE_BONE_NORMAL:
        // Both axes are built from w's second row: (0.6, 0.8) there gives a first row of (0.8,
        // -0.6), always at right angles to it. A mirrored or sideways-stretched bone therefore
        // cannot skew the object. The depth is set to zero.
        return Mtx44{{w.m[5], -w.m[4], 0.0f, 0.0f, w.m[4], w.m[5], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, w.m[12], w.m[13],
                      0.0f, 1.0f}};
    default:
        return w;
    }
}

void Attached_Obj::Detach(u32 attack_type, float attack_direction, const Hit_Reaction_Table* reactions)
{
    m_is_detached = true;
    // Detaching again restarts the full time of flight.
    m_detach_life = m_obj_def.detach_life;
    // Attack types 2 and 4 share the table entry of type 1; the others are looked up as they are.
    const u32 hit = (attack_type == 2 || attack_type == 4) ? 1 : attack_type;
    const Vec2* reaction = reactions ? reactions->Lookup(0, 0, hit, true, false) : nullptr;
    // The table's sideways speed is turned against the attack direction: a reaction of (3, 4) with
    // direction 1 gives (-3, 4), and with direction -1 it gives (3, 4). Without a table or an
    // entry the object starts at rest and simply drops.
    m_detach_velocity = reaction ? Vec2{-attack_direction * reaction->x, reaction->y} : Vec2{0.0f, 0.0f};
}

void Attached_Obj::Detach(const Damage_Info& damage, const Hit_Reaction_Table* reactions)
{
    Detach(static_cast<u32>(damage.m_attack_type), damage.m_attack_dir, reactions);
}

Mtx44 Attached_Obj::Detached_Transform(float dt)
{
    float& vx = m_detach_velocity.x;
    if (vx != 0.0f) {
        const float before = vx;
        // Drag takes a fixed amount of speed per second. At a speed of 0.05 and a dt of 1/60 the
        // step is 0.1, which would give -0.05; the sign check below turns that into 0, or the
        // object would jitter back and forth instead of coming to rest sideways.
        vx -= (vx > 0.0f ? 1.0f : -1.0f) * detach_drag * dt;
        if ((before > 0.0f) != (vx > 0.0f))
            vx = 0.0f;
    }
    // Gravity changes the speed before the position is moved, so the first step already falls a
    // little.
    m_detach_velocity.y -= detach_gravity * dt;
    m_position.x += m_detach_velocity.x * dt;
    m_position.y += m_detach_velocity.y * dt;
    // Built from scale and position alone: in flight the object has no rotation and a depth of
    // zero.
    const Mtx44 m = Scale(m_scale_used.x, m_scale_used.y) * Translation(m_position.x, m_position.y, 0.0f);
    m_detach_life -= dt;
    // Checked before the flashing, so the last step always ends hidden, whichever half of the
    // flash it fell on. Update_Transform stops calling this function once the life is used up.
    if (m_detach_life <= 0.0f) {
        if (m_proto)
            m_proto->Set_Visible(false, true);
        Stop_Particles();
    } else if (m_proto && m_obj_def.detach_flash) {
        // Toggles on each call, so the flashing runs at the pace of the updates and not by the
        // clock.
        m_proto->Set_Visible(!m_proto->Is_Visible(), true);
    }
    return m;
}

s32 Attached_Obj::Current_Alignment() const
{
    // The owner's polarity is read anew each time, so an object without its own follows the
    // owner's changes at the next Apply_Flow_Align.
    return Flow_Align::Is_Defined(m_flow_align) ? m_flow_align : m_owner->Get_Flow_Align();
}

void Attached_Obj::Apply_Flow_Align()
{
    const s32 alignment = Current_Alignment();
    // A light and dark pair swaps whole protoscenes and needs no dual identity. The subset switch
    // below needs it in both the owner's definition and the object's.
    if (m_obj_def.align_blend_anim_haxor) {
        Swap_Light_Dark(alignment);
        return;
    }
    if (!m_owner_dual_identity || !m_obj_def.has_dual_identity)
        return;
    if (m_proto) {
        // Any alignment other than dark or light shows the neutral subset.
        const char* subset = alignment == Flow_Align::DARK ? "dark" : alignment == Flow_Align::LIGHT ? "light" : "neutral";
        m_proto->Set_Visible_Subset(JQZ_Core_Dec_2005::Generate_MiniMD5(subset));
    }
    if (m_generator && !Flow_Align::Is_Defined(m_obj_def.spawn_flow_align))
        m_generator->Set_Flow_Align_Raw(alignment);
}

void Attached_Obj::Swap_Light_Dark(s32 alignment)
{
    // Everything that is not light, neutral included, takes the dark look.
    const u32 index = alignment == Flow_Align::LIGHT ? 1 : 0;
    if (!m_spare_protos[index])
        return; // that look is the current one already (or there is none)
    // The current look waits hidden in the other spare place; the wanted one comes out.
    if (m_proto) {
        // The place at 1 - index is free here: the look being shown came out of it, as the other
        // place still holds the wanted one. The animator travels with its protoscene because it
        // drives that protoscene's blend mesh.
        m_proto->Set_Visible(false, true);
        m_spare_protos[1 - index] = std::move(m_proto);
        m_spare_animators[1 - index] = std::move(m_animator);
    }
    m_proto = std::move(m_spare_protos[index]);
    m_animator = std::move(m_spare_animators[index]);
    m_proto->Set_Visible(true, true);
    // Play_Blend_Anim and Set_Blend_Anim_Looping reach only the current animator, so the one
    // coming out is given the remembered settings here. A rate of zero means that nothing was
    // played yet, and it is left alone.
    if (m_animator && m_blend_rate > 0.0f) {
        m_animator->Set_Looping(m_blend_looping);
        m_animator->Play(m_blend_rate);
    }
}

void Attached_Obj::Set_Flow_Align(s32 alignment)
{
    // From light it turns dark; from dark, neutral or undefined it turns light.
    if (alignment == Flow_Align::SWAP)
        alignment = Current_Alignment() == Flow_Align::LIGHT ? Flow_Align::DARK : Flow_Align::LIGHT;
    // Only stores the value. The look does not change until Apply_Flow_Align runs, directly or
    // through Set_Visible.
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
    // Without a protoscene the request is dropped, not remembered for later.
    if (!m_proto)
        return;
    m_collidable = on;
    if (!on)
        if (Collision_Body* collision = m_proto->Get_Collision_Object())
            collision->Set_Physics_Enabled(false);
}

void Attached_Obj::Set_Anim_Input(const char* name, const char* symbol)
{
    if (DG_Anim_Script_Component* anim = m_proto ? m_proto->Get_Anim_Script() : nullptr)
        anim->Set_Input_Symbol(name, symbol);
}

void Attached_Obj::Set_Anim_Number(const char* name, float value)
{
    if (DG_Anim_Script_Component* anim = m_proto ? m_proto->Get_Anim_Script() : nullptr)
        anim->Set_Input_Float(name, value);
}

void Attached_Obj::Post_Anim_Event(const char* name)
{
    DG_Anim_Script_Component* anim = m_proto ? m_proto->Get_Anim_Script() : nullptr;
    // Needs a script context as well as the component; a null name is ignored.
    if (anim && anim->Get_Context() && name)
        Anim_Lisp_Interpreter::Call_By_Name(*anim->Get_Context(), name);
}

bool Attached_Obj::Has_Anim_Event(u32 event_id) const
{
    const DG_Anim_Script_Component* anim = m_proto ? m_proto->Get_Anim_Script() : nullptr;
    return anim && anim->Is_Enabled() && anim->Find_Event(event_id);
}

bool Attached_Obj::Has_Persistent_Particles() const
{
    // Decided from the definition alone, so it can be true while m_particle_count is 0, for
    // example when the level has no particle manager. The loops that follow it then do nothing.
    return m_obj_def.particle_md5 != 0 && !m_obj_def.one_shot && m_obj_def.count > 0;
}

void Attached_Obj::Stop_Particles()
{
    if (Has_Persistent_Particles())
        for (u32 i = 0; i < m_particle_count; ++i)
            m_particles[i]->Stop();
}

void Attached_Obj::Set_Pfx_Rate(float rate)
{
    for (u32 i = 0; i < m_particle_count; ++i)
        m_particles[i]->Set_Rate(rate);
}

void Attached_Obj::Spawn_Particle()
{
    // Independent of the attached effects in m_particles: the manager gets the matrix once, and
    // the object keeps no handle to stop or move the effect.
    if (Particle_Manager* particles = Level_Particles(m_owner != nullptr ? m_owner->Get_Level() : nullptr))
        particles->Spawn_One_Shot(Particle_Layer(*particles), m_obj_def.particle_md5, Get_World_Transform(), -1);
}

s32 Attached_Obj::Particle_Layer(const Particle_Manager& particles) const
{
    // Resolved at each call, so -1 follows the manager's current layer if that changes.
    return m_obj_def.particle_layer == -1 ? particles.Get_Current_Layer() : m_obj_def.particle_layer;
}

Entity_Base* Attached_Obj::Spawn_Entity(const Vec2& velocity)
{
    if (!m_generator)
        return nullptr;
    const Mtx44 m = Get_World_Transform();
    // The spawner does not follow the object by itself, so it is moved to the current transform
    // right before each spawn.
    m_generator->Set_Position({m.m[12], m.m[13]});
    Entity_Base* entity = m_generator->Spawn_One();
    if (entity == nullptr)
        return nullptr;
    entity->Set_Velocity(velocity);
    entity->Set_Spare_Word(m_owner->Get_Definition_Id());
    return entity;
}

u32 Attached_Obj::Get_Spawned_Count() const
{
    return m_generator ? m_generator->Get_Active_Entities().Size() : 0;
}

void Attached_Obj::On_Event(const Entity_Spawn_Event* payload)
{
    // The event names the spawner that made the entity, and children of other spawners are passed
    // over. The payload is read without a null check, so it must not be null.
    if (m_obj_def.spawn_type_md5 == 0 || !m_generator || payload->m_parent_id != m_generator->Get_Obj_Id())
        return;
    Entity_Manager* entities = Level_Entities(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    if (Entity_Base* child = entities ? entities->Get_Entity(payload->m_obj_id) : nullptr)
        m_generator->On_Child_Added(child);
}

void Attached_Obj::Play_Blend_Anim(float rate)
{
    // Stored even without an animator, so that a look swapped in later starts at this rate.
    m_blend_rate = rate;
    if (m_animator)
        m_animator->Play(rate);
}

void Attached_Obj::Pause_Blend_Anim()
{
    if (m_animator)
        m_animator->Pause();
}

void Attached_Obj::Set_Blend_Anim_Looping(bool looping)
{
    m_blend_looping = looping;
    if (m_animator)
        m_animator->Set_Looping(looping);
}

void Attached_Obj::Set_Blend_Anim_Time(float fraction)
{
    if (!m_animator)
        return;
    const float length = m_animator->Get_Duration();
    // With a length of 2, a fraction of 0.25 sets the time to 0.5, while 1.5 stops at 2 and -1 at
    // 0.
    m_animator->Set_Time(std::min(std::max(fraction * length, 0.0f), length));
}
