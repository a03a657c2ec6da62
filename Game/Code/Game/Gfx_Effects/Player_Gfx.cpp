// Player_Gfx: where the player's effects are made and what each frame gives them.
#include "Game/Gfx_Effects/Player_Gfx.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Flow_Group_Visualizer.h"
#include "System/Master_Stream.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// The level's gameplay render world and the master stream's generated-mesh table, or null.
Minidex* Effect_World(const Level_Services* level_services, Generated_Mesh_Desc& base)
{
    Protoscene_Source* source = Level_Protoscenes(level_services);
    Level* level = source != nullptr ? source->Get_Gameplay_Level() : nullptr;
    const Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    // On this path base is left untouched, and callers get null as the sign that no mesh can be
    // made.
    if (level == nullptr || !level->m_minidex || database == nullptr)
        return nullptr;
    base.streamer = stream->Get_Streamer();
    base.table_block_id = static_cast<u32>(database->Get_Genmesh_Index());
    return level->m_minidex.Get();
}

} // namespace

Player_Gfx::Player_Gfx(const Level_Services* level) : m_level(level)
{
    Generated_Mesh_Desc base;
    Minidex* world = Effect_World(m_level, base);
    // The effects are made even when world is null, because Set_Tint, Set_Visible and Update use
    // them without a test. The cloth, for one, then simulates without a mesh.
    m_sword_trail.Reset(new Sword_Trail(world, base, false));
    m_cloth.Reset(new Player_Cloth(world, base));
    m_aura.Reset(new Flow_Aura(world, base));
    m_hit_flash.Reset(new Bullet_Hit_Flash(Level_Protoscenes(m_level)));
}

Player_Gfx::~Player_Gfx() = default;

void Player_Gfx::Create_Ball_Trails(Flow_Group_Visualizer& balls)
{
    Generated_Mesh_Desc base;
    // The visualizer takes the world by reference, so without one it is not called at all.
    if (Minidex* world = Effect_World(m_level, base))
        balls.Create_Mesh(*world, base);
}

void Player_Gfx::Set_Turbo(bool turbo)
{
    // Turbo is fixed when a trail is constructed, so changing it means a new trail; asking for the
    // current mode keeps the trail as it is.
    if (m_sword_trail && m_sword_trail->Is_Turbo() == turbo)
        return;
    // The old trail's meshes go first: the new one's take their place in the level.
    m_sword_trail.Reset();
    Generated_Mesh_Desc base;
    // Looked up afresh, not kept from the constructor, so the new trail uses the world and table
    // available at this moment.
    Minidex* world = Effect_World(m_level, base);
    m_sword_trail.Reset(new Sword_Trail(world, base, turbo));
}

void Player_Gfx::Set_Tint(const float multiply[4], const float add[4])
{
    m_cloth->Set_Tint(multiply, add);
}

void Player_Gfx::Set_Visible(bool visible)
{
    // Reaches only the cloth and the aura; the sword trail and the hit flash keep their own state.
    m_cloth->Set_Visible(visible);
    m_aura->Set_Visible(visible);
}

void Player_Gfx::Update(float dt, s32 flow, const Protoscene_Helper* proto, const Vec2& position,
                        const Player_Gfx_Look& look)
{
    // The flag forces the colour on the first update, when flow may already equal m_flow. After
    // that it is set again only when flow changes.
    if (!m_colour_set || flow != m_flow) {
        float colour[4];
        Flow_Align::Get_Color(flow, colour);
        m_hit_flash->Set_Color(colour[0], colour[1], colour[2]);
        m_colour_set = true;
        m_flow = flow;
    }
    // Set before the flash updates, so that it runs at this frame's position. The flash needs no
    // figure and so comes before the proto test.
    m_hit_flash->Set_Position(position.x, position.y);
    m_hit_flash->Update(dt);
    if (proto == nullptr)
        return;
    m_cloth->Update(dt, flow, *proto, position);
    m_aura->Update(dt, flow, *proto, look.aura_size, look.aura_mode);
    Update_Sword_Trail(dt, flow, *proto, position, look);
}

void Player_Gfx::Advance_Sword_Trail(s32 flow, const Protoscene_Helper* proto, const Vec2& position,
                                     const Player_Gfx_Look& look)
{
    // Moves the trail alone by a fixed sixtieth of a second; the cloth, the aura and the flash
    // don't advance.
    if (proto != nullptr)
        Update_Sword_Trail(1.0f / 60.0f, flow, *proto, position, look);
}

void Player_Gfx::Update_Sword_Trail(float dt, s32 flow, const Protoscene_Helper& proto, const Vec2& position,
                                    const Player_Gfx_Look& look)
{
    const s32 sword = proto.Find_Bone_Index_By_Name(sword_bone);
    // The trail is not updated at all on this path, and the flag keeps the message from being
    // logged every frame.
    if (sword < 0) {
        if (!m_missing_sword_told) {
            JQZ_LOG("Player_Gfx: the figure has no \"%s\" bone; the sword trail is not drawn.", sword_bone);
            m_missing_sword_told = true;
        }
        return;
    }
    // The bone's matrix is in the figure's frame, placed at the player by the root transform.
    const Mtx44 bone = proto.Get_Bone_Matrix(sword) * proto.Get_Root_Transform();
    // Relative to the player in x and y, while z stays as it is. A bone at (10.5, 3, 0.2) with the
    // player at (10, 2) gives (0.5, 1, 0.2).
    const Vec3 hilt{bone.m[12] - position.x, bone.m[13] - position.y, bone.m[14]};
    // The matrix's second row, which is the bone's y axis after the root transform. It isn't
    // normalised, so any scale in the matrices stays in its length.
    const Vec3 direction{bone.m[4], bone.m[5], bone.m[6]};
    m_sword_trail->Update(dt, flow, look.trail_intensity, look.smite, position, hilt, direction);
}
