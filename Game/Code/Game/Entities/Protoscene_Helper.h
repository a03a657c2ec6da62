// Protoscene_Helper: an entity's scene instance (its nodes, bounds, collision and anim script).
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

class Collision_Object;
class Entity_Base;

/// The scene instance an entity shows. Until scene instances join the entity system, Load only
/// records what was asked and the helper reports itself not loaded.
class Protoscene_Helper : public JQZ_ORVO::Ref_Counted {
public:
    /// Loads the protoscene name_id (from the global resources when global); with a collision
    /// owner the scene gets a collision object owned by it. Returns whether it loaded.
    bool Load(JQZ_ORVO::u32 name_id, bool global, Entity_Base* collision_owner, JQZ_ORVO::u32 mesh_id_attribute,
              JQZ_ORVO::u32 subset_attribute, const JQZ_ORVO::Vec2& scale);

    /// A root node and a loaded scene exist.
    bool Is_Loaded() const { return m_loaded; }
    /// Shows or hides the scene (with its collision object when with_collision).
    void Set_Visible(bool visible, bool with_collision);
    /// Places the scene.
    void Set_Transform(const JQZ_ORVO::Vec2& position, float rotation, const JQZ_ORVO::Vec2& scale);
    /// The scene's collision object, or null.
    Collision_Object* Get_Collision_Object() const { return m_collision.Get(); }
    /// The scene's bounds in its own frame.
    const JQZ_ORVO::AA_Box_2D& Get_Bounds() const { return m_bounds; }
    /// Sets the bounds (what loading reads from the scene data).
    void Set_Bounds(const JQZ_ORVO::AA_Box_2D& bounds) { m_bounds = bounds; }
    /// Whether an anim script runs on the scene.
    bool Has_Anim_Script() const { return false; }

    /// The name and source that Load was given.
    JQZ_ORVO::u32 Get_Name_Id() const { return m_name_id; }
    bool Is_Global() const { return m_global; }
    bool Is_Visible() const { return m_visible; }

private:
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_collision;
    JQZ_ORVO::AA_Box_2D m_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    JQZ_ORVO::u32 m_name_id = 0;
    bool m_global = false;
    bool m_loaded = false;
    bool m_visible = true;
};
