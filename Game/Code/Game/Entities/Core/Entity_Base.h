// Entity_Base: the root class of every game object that the entity manager holds.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Core/Viewport_Ref.h"
#include "K_Olva/Vec2.h"

class Entity_State_Recorder;
class Entity_State_Visitor;
class Entity_Variables;
struct Level_Services;

/// Classes of objects (obj type); level objects use 3 to 51.
enum Entity_Type : JQZ_ORVO::s32 {
    entity_type_none = 0,
    entity_type_player = 1,
    entity_type_generator = 53,
    entity_type_enemy = 54,
};

/// Sides an object fights for (the script enumeration ENUM_entity_align).
enum Entity_Align : JQZ_ORVO::s32 { entity_align_enemies = 0, entity_align_player = 1, entity_align_neutral = 2 };

/// Position, motion, polarity, health, scene, collision box, screen test, properties and saved
/// state of a game object. Subclasses override the virtual operations and call the base first.
/// Objects never delete themselves: Kill posts entity_remove and the manager deletes them.
class Entity_Base : private JQZ_ORVO::Non_Copyable {
public:
    Entity_Base(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, JQZ_ORVO::u32 default_proto_id);

    // Virtual operations, in slot order.
    virtual ~Entity_Base();
    /// Resolves the parent, places the scene and hides it until the object enters the screen.
    virtual void Initialize();
    virtual void On_Child_Added(Entity_Base* child);
    /// Takes the spawner's polarity.
    virtual void Inherit_From(Entity_Base* spawner);
    virtual void Pause_Game(bool from_game);
    virtual void Unpause_Game(bool from_game);
    virtual void Update(float dt);
    virtual void Post_Update(float dt);
    /// Update_Transform.
    virtual void Update_Graphics(float dt);
    /// Gives position, rotation and scale to the scene and the collision box.
    virtual void Update_Transform();
    /// Creates (or reloads) the scene: protoscene name, else default_id.
    virtual void Create_Protoscene(JQZ_ORVO::u32 default_id, Entity_Base* collision_owner);
    virtual void On_Invoke(const Event_Invoke& invoke);
    /// Posts entity_damage for this object.
    virtual void Post_Damage(const Damage_Info& info);
    virtual bool Can_Be_Hit(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b);
    virtual float Get_Hit_Interval();
    virtual JQZ_ORVO::s32 Get_Hit_Score();
    virtual JQZ_ORVO::s32 Get_Kill_Score(JQZ_ORVO::u32 a);
    virtual bool Hit_Cooldown_Expired();
    virtual void On_Kill();
    /// A timed pause of time seconds.
    virtual void Pause(float time);
    /// Counts the timed pause down; returns whether the object is still paused.
    virtual bool Update_Pause(float dt);
    virtual void Unpause();
    virtual void Set_Active(bool active);
    virtual void Set_Visible(bool visible);
    virtual void Set_Anim_Input(JQZ_ORVO::u32 input_id, JQZ_ORVO::u32 symbol_id);
    virtual void Set_Anim_Input_Number(JQZ_ORVO::u32 input_id, float value);
    virtual void Post_Anim_Event(JQZ_ORVO::u32 function_id);
    /// By name: every input, value and function the figure's script knows reaches it (a name it
    /// does not know changes nothing). The id forms above reach only names in Anim_Name_Table.
    void Set_Anim_Input(const char* input, const char* symbol);
    void Set_Anim_Input_Number(const char* input, float value);
    void Post_Anim_Event(const char* function);
    virtual bool Has_Anim_Event(JQZ_ORVO::u32 event_id);
    virtual void Detach_From_Spawner();
    virtual float Get_Contact_Damage();
    virtual void Set_Entity_Align(JQZ_ORVO::s32 value);
    virtual void Set_Flow_Align(JQZ_ORVO::s32 value);
    virtual void Set_Flow_Align_Raw(JQZ_ORVO::s32 value);
    virtual void Set_Facing_Dir(JQZ_ORVO::s32 value);
    /// A new collision box of m_dyn_col_group owned by this object, at the position.
    virtual void Create_Collision_Box();
    virtual void On_Enter_Screen();
    virtual void On_Exit_Screen();
    virtual void Screen_Activate();
    virtual void Screen_Deactivate();
    /// At least 1 x 1 about the position, with the view radius, boxes and scene bounds.
    virtual JQZ_ORVO::AA_Box_2D Get_Bounding_Box();
    /// The scene's collision box, else the collision box; an error and the 0-size box at the
    /// position when there is neither.
    virtual JQZ_ORVO::AA_Box_2D Get_Collision_Box();
    virtual bool Has_Collision_Box();
    virtual bool Overlaps_Circle(const JQZ_ORVO::Vec2& centre, float radius);
    /// min <= point < max on both axes.
    virtual bool Contains_Point(const JQZ_ORVO::Vec2& point);
    /// Strict overlap of the collision boxes (touching boxes do not overlap).
    virtual bool Overlaps_Entity(Entity_Base* other);
    /// Player player's contact pass found this entity touching it (every step it does); the kinds
    /// that tell of their meetings with players log it. Nothing of the game depends on it.
    virtual void On_Player_Touch(JQZ_ORVO::u32 player) { (void)player; }
    /// Applies the damage and runs On_Death when health falls below 0.1; after death only logs.
    virtual void Receive_Damage(const Damage_Info& info);
    /// Offers the base members as deterministic values.
    virtual void Visit_State(Entity_State_Visitor& visitor);
    virtual void Restore_State(Entity_State_Visitor& visitor);
    /// Stores this object's state at once unless a save or load pass runs.
    virtual void Save_Variables();
    virtual void Apply_Damage(const Damage_Info& info);
    /// Ends collision and refuses further damage.
    virtual void On_Death(const Damage_Info& info);

    // Accessors.
    /// The level this object was added to (null until a manager adds it).
    Level_Services* Get_Level() const { return m_level; }
    /// The manager adding this object hands it the level; a kind with a default scene makes it then.
    void Set_Level(Level_Services* level);
    JQZ_ORVO::u32 Get_Obj_Id() const { return m_obj_id; }
    JQZ_ORVO::s32 Get_Obj_Type() const { return m_obj_type; }
    bool Is_Obj_Type(JQZ_ORVO::s32 type) const { return m_obj_type == type; }
    JQZ_ORVO::s32 Get_Flow_Align() const { return m_flow_align; }
    JQZ_ORVO::s32 Get_Entity_Align() const { return m_entity_align; }
    JQZ_ORVO::s32 Get_Facing_Dir() const { return m_facing_dir; }
    bool Is_Alive() const { return m_alive; }
    bool Is_Initialized() const { return m_initialized; }
    bool Is_Active() const { return m_is_active; }
    bool Is_Visible() const { return m_visible; }
    bool Is_Paused() const { return m_is_paused; }
    bool Is_Paused_Game() const { return m_paused_game; }
    bool Is_Pausable() const { return m_pausable; }
    void Set_Pausable(bool on) { m_pausable = on; }
    bool Is_Death_Processed() const { return m_death_processed; }
    bool Has_Proto() const;
    bool Has_Anim_Script() const;
    Viewport_Ref* Get_Viewport_Obj() const { return m_viewport.Get(); }
    JQZ_ORVO::s32& Get_Screen_State() { return m_screen_state; }
    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    void Set_Position(const JQZ_ORVO::Vec2& position) { m_position = position; }
    float Get_Rotation() const { return m_rotation; }
    void Set_Rotation(float rotation) { m_rotation = rotation; }
    const JQZ_ORVO::Vec2& Get_Velocity() const { return m_velocity; }
    void Set_Velocity(const JQZ_ORVO::Vec2& velocity) { m_velocity = velocity; }
    const JQZ_ORVO::Vec2& Get_Scale() const { return m_scale; }
    /// The spare vector (its first value is the depth attached pieces take).
    const JQZ_ORVO::Vec2& Get_Spare_Vector() const { return m_spare_vector; }
    /// The spare word (an attached spawner stores its owner's definition id in what it spawns).
    JQZ_ORVO::u32 Get_Spare_Word() const { return m_spare_word; }
    void Set_Spare_Word(JQZ_ORVO::u32 value) { m_spare_word = value; }
    float Get_Health() const { return m_health; }
    float Get_Health_Max() const { return m_health_max; }
    /// Stores value clamped to [0, maximum].
    void Set_Health(float value);
    /// Stores the maximum unclamped.
    void Set_Health_Max(float value) { m_health_max = value; }
    void Set_Contact_Damage(float value) { m_contact_damage = value; }
    /// Scales the contact damage (hazards that are only sometimes dangerous set it to 0 meanwhile).
    float Get_Damage_Factor() const { return m_damage_factor; }
    void Set_Damage_Factor(float factor) { m_damage_factor = factor; }
    JQZ_ORVO::u32 Get_Item_Id() const { return m_item_id; }
    JQZ_ORVO::u32 Get_Event_Id() const { return m_event_id; }
    JQZ_ORVO::u32 Get_Group_Id() const { return m_group_id; }
    void Set_Group_Id(JQZ_ORVO::u32 id) { m_group_id = id; }
    JQZ_ORVO::u32 Get_Parent_Id() const { return m_parent_id; }
    /// Whether the entity has a parent: one its definition names, or the spawner that took it as
    /// a child when the level was loaded (a tree's fruit).
    bool Has_Parent() const { return m_parent_id != 0 || m_spawner_child; }
    void Set_Spawner_Child(bool child) { m_spawner_child = child; }
    JQZ_ORVO::u32 Get_Storage_Id() const { return m_storage_id; }
    JQZ_ORVO::u32 Get_Protoscene_Name() const { return m_protoscene_name; }
    float Get_View_Radius() const { return m_view_radius; }
    JQZ_ORVO::u32 Get_Definition_Id() const { return m_definition_id; }
    void Set_Definition_Id(JQZ_ORVO::u32 id) { m_definition_id = id; }
    bool Get_Deactivate_Off_Screen() const { return m_deactivate_off_screen; }
    void Set_Deactivate_Off_Screen(bool on) { m_deactivate_off_screen = on; }
    Protoscene_Helper* Get_Proto() const { return m_proto.Get(); }
    Collision_Object* Get_Collision_Object() const { return m_collision_box.Get(); }
    const JQZ_ORVO::Vec2& Get_Box_Offset() const { return m_box_offset; }
    void Set_Box_Offset(const JQZ_ORVO::Vec2& offset) { m_box_offset = offset; }
    /// The property map (definitions and templates set properties by name id through it).
    Lua_Accessor& Get_Accessor() { return m_accessor; }
    /// Sets a property by name id; false when this object binds no such name.
    bool Set_Attribute(JQZ_ORVO::u32 name_id, const Lua_Attribute_Value& value)
    {
        return m_accessor.Set_Attribute(name_id, value);
    }

    /// Posts entity_remove and ends the object's part in the game; it stays in its slot until
    /// the manager handles the event.
    void Kill();
    /// Asks for a polarity (SWAP: the opposite); posts entity_changed_flow_align when it differs.
    void Request_Flow_Align(JQZ_ORVO::s32 value);
    /// Posts invoke to every entity that answers to event_id.
    void Send_Invoke_Event(JQZ_ORVO::u32 event_id);
    /// Create_Protoscene with the id that fits the polarity.
    void Create_Aligned_Protoscene(JQZ_ORVO::u32 neutral_id, JQZ_ORVO::u32 dark_id, JQZ_ORVO::u32 light_id,
                                   Entity_Base* collision_owner);
    /// Create_Protoscene with the collision body scaled by body_scale rather than the entity's scale.
    void Create_Protoscene_Scaled_Body(JQZ_ORVO::u32 default_id, Entity_Base* collision_owner,
                                       const JQZ_ORVO::Vec2& body_scale);
    /// Creates the scene helper when missing and forwards all arguments to its Load.
    void Create_Protoscene_At(JQZ_ORVO::u32 name_id, bool global, Entity_Base* collision_owner, JQZ_ORVO::u32 mesh_id_attribute,
                              JQZ_ORVO::u32 subset_attribute, const JQZ_ORVO::Vec2& scale);
    /// The collision box (created when missing) as a centred rectangle, a circle or a box.
    void Set_Collision_Box_Size(float width, float height);
    void Set_Collision_Circle(float radius);
    void Set_Collision_Box_Shape(const JQZ_ORVO::AA_Box_2D& box);
    /// The collision box fitted to box (in the scene's frame) scaled by the object's scale and factors.
    void Fit_Collision_Box(const JQZ_ORVO::AA_Box_2D& box, const JQZ_ORVO::Vec2& factors);
    void Fit_Collision_Box_Square(const JQZ_ORVO::AA_Box_2D& box, float factor);
    /// Clears the box's owner, disables it and drops it.
    void Release_Collision_Box();
    /// Restore_State or Visit_State through a visitor, unless the item id is 0.
    void Load_State(Entity_Variables* variables, JQZ_ORVO::u32 level_id);
    /// With record set, the deterministic values go to recorder.
    void Store_State(Entity_Variables* variables, JQZ_ORVO::u32 level_id, bool record,
                     Entity_State_Recorder* recorder = nullptr);
    /// Plays a game audio event at the position.
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Play_Audio_Event(JQZ_ORVO::s32 event_index);
    /// Plays the game audio event with that id at the position (id 0: nothing).
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Play_Sfx(JQZ_ORVO::u32 audio_id);
    void Set_Anim_Paused(bool paused);
    /// Runs the anim script one update of dt at once (an input that must show before the next frame).
    void Step_Anim_Script(float dt);
    /// A new view object from the bounding box, kept as this object's.
    Viewport_Ref* Create_Viewport_Ref();
    /// Shares an existing view object.
    void Set_Viewport_Ref(Viewport_Ref* ref);
    /// Writes the bounding box into the view object when this object is its only holder.
    void Update_Viewport_Box();

protected:
    /// The object has just been given its level (the base does nothing).
    virtual void On_Added_To_Level() {}

    Level_Services* m_level = nullptr;
    Lua_Accessor m_accessor;
    JQZ_ORVO::Vec2 m_position;
    float m_rotation;
    JQZ_ORVO::Vec2 m_velocity = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_scale = {1.0f, 1.0f};
    JQZ_ORVO::Vec2 m_spare_vector = {0.0f, 0.0f};
    JQZ_ORVO::s32 m_entity_align = entity_align_neutral;
    JQZ_ORVO::s32 m_flow_align = Flow_Align::UNDEFINED;
    JQZ_ORVO::s32 m_facing_dir = 0;
    float m_health = 1.0f;
    float m_health_max = 2147483648.0f;
    float m_contact_damage = 0.0f;
    float m_damage_factor = 1.0f;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_proto;
    /// The scene made as the object gets its level (0: none).
    JQZ_ORVO::u32 m_default_proto_id;
    JQZ_ORVO::u32 m_protoscene_name = 0;
    bool m_protoscene_global = false;
    bool m_has_anim_events = false;
    JQZ_ORVO::u32 m_item_id = 0;
    JQZ_ORVO::u32 m_event_id = 0;
    float m_view_radius = -1.0f;
    bool m_is_active = true;
    bool m_initialized = false;
    bool m_is_paused = false;
    float m_pause_time = 0.0f;
    bool m_pausable = true;
    bool m_paused_game = false;
    bool m_death_processed = false;
    JQZ_ORVO::u32 m_group_id = 0;
    JQZ_ORVO::u32 m_storage_id = 0;
    bool m_alive = true;
    bool m_visible = false;
    JQZ_ORVO::u32 m_definition_id = 0;
    JQZ_ORVO::u32 m_obj_id;
    JQZ_ORVO::s32 m_obj_type = entity_type_none;
    JQZ_ORVO::Vec2 m_box_offset = {0.0f, 0.0f};
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_collision_box;
    JQZ_ORVO::s32 m_dyn_col_group = group_cnt;
    JQZ_ORVO::Ref_Ptr<Viewport_Ref> m_viewport;
    JQZ_ORVO::s32 m_screen_state = screen_untested;
    JQZ_ORVO::u32 m_spare_word = 0;
    JQZ_ORVO::u32 m_parent_id = 0;
    bool m_spawner_child = false;
    bool m_spare_flag = false;
    bool m_deactivate_off_screen = true;
};
