// Bullet_Hit_Flash: short flashes around the player on the side a bullet touched it, in its flow
// colour, with a sound that fades over a second.
#pragma once

#include "Animations/Blend_Animator.h"
#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "Scenery/Blend_Object.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Level;
class Scene_Stream;
struct Scene_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

class Protoscene_Source;

/// A value that fades in to its peak, holds, and fades out to its end; N components share the times.
template <JQZ_ORVO::u32 N>
struct In_Hold_Out_Fader {
    enum State : JQZ_ORVO::u32 { idle = 0, fade_in = 1, hold = 2, fade_out = 3 };
    float start[N] = {};
    float end[N] = {};
    float peak[N] = {};
    float current[N] = {};
    float hold_time = 0.0f;
    float in_time = 0.0f;
    float out_time = 0.0f;
    JQZ_ORVO::u32 state = idle;
    float state_time = 0.0f;

    /// Advances by dt; true when it has just gone idle.
    bool Update(float dt);
};

/// One flash: its fade, direction, the placement and colour it was given last, and its scene (when
/// it was made with a gameplay level and the data has the scene).
struct Hit_Flash_Instance {
    static constexpr JQZ_ORVO::u32 max_nodes = 8;

    JQZ_ORVO::Vec2 direction = {0.0f, 0.0f};
    float angle = 0.0f;
    float animation_time = 0.0f; ///< where its animation started, 0 to 1 of the length
    In_Hold_Out_Fader<1> fade;
    JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f}; ///< read by the blend meshes whenever they are drawn
    float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool shown = false;

    JQZ_ORVO::u32 level_id = 0;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection> root;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> transform;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Blend_Object> nodes[max_nodes];
    JQZ_ORVO::u32 node_count = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> animation;

    Hit_Flash_Instance() = default;
    /// Takes the scene out of its level (when both are still there).
    ~Hit_Flash_Instance();
    Hit_Flash_Instance(const Hit_Flash_Instance&) = delete;
    Hit_Flash_Instance& operator=(const Hit_Flash_Instance&) = delete;

    /// Instances scene in level at the origin, takes its blend meshes (hidden, with this flash's
    /// colours) and binds the blend animation blend_anim_id of the game's resources to the first.
    void Create_Scene(JQZ_Ombrelite_Jul_2007::Level& level, JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                      const JQZ_Ombrelite_Jul_2007::Scene_Desc* scene, JQZ_ORVO::u32 blend_anim_id);
    bool Is_Active() const { return fade.state != In_Hold_Out_Fader<1>::idle; }
    void Start(const JQZ_ORVO::Vec2& u, float animation_start);
    void Refresh();
    /// Places and tints the flash; true when it has just ended.
    bool Update(float dt, const JQZ_ORVO::Vec2& position, float scale, const float colour[3]);

private:
    /// The blend meshes of node and every node below it, depth first, up to max_nodes.
    void Collect_Nodes(JQZ_Ombrelite_Jul_2007::DG_Collection& node, JQZ_ORVO::u32 depth);
    void Show(bool on);
};

class Bullet_Hit_Flash {
public:
    static constexpr JQZ_ORVO::u32 max_flashes = 8;
    static constexpr JQZ_ORVO::s32 sound_event = 75;
    /// The game resources of the flash's scene and its blend animation.
    static constexpr JQZ_ORVO::u32 scene_resource = 35;
    static constexpr JQZ_ORVO::u32 animation_resource = 36;
    static constexpr float default_scale = 1.1f;
    /// Hits within about 25.8 degrees of a flash refresh it.
    static constexpr float same_side_cosine = 0.9f;

    /// Makes the flashes' scenes in source's gameplay level as it is now (without a source or a
    /// level, or without the scene in the game's resources, the flashes keep their state but draw
    /// nothing).
    explicit Bullet_Hit_Flash(Protoscene_Source* source);
    virtual ~Bullet_Hit_Flash();
    Bullet_Hit_Flash(const Bullet_Hit_Flash&) = delete;
    Bullet_Hit_Flash& operator=(const Bullet_Hit_Flash&) = delete;

    virtual void Set_Position(float x, float y) { m_position = {x, y}; }
    /// A bullet touched the player at point.
    virtual void Trigger(const JQZ_ORVO::Vec2& point);
    virtual void Update(float dt);
    virtual bool Has_Flashes() const { return true; }
    virtual void Set_Scale(float s) { m_scale = s; }
    virtual void Set_Relative_Scale(float r) { m_scale = r * default_scale; }
    /// The first colour is taken at once; later ones fade in over 0.1 s.
    virtual void Set_Color(float r, float g, float b);

    const Hit_Flash_Instance& Get_Flash(JQZ_ORVO::u32 i) const { return m_flashes[i]; }
    JQZ_ORVO::u32 Get_Active_Count() const;
    const float* Get_Color() const { return m_color.current; }
    float Get_Sound_Volume() const { return m_volume; }
    float Get_Scale() const { return m_scale; }

private:
    bool m_first_color = true;
    Hit_Flash_Instance m_flashes[max_flashes];
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    float m_scale = default_scale;
    In_Hold_Out_Fader<3> m_color;
    float m_volume = 0.0f;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_sound;
};
