-- Entity definitions: the one moving entity of the world, a drifter that crawls along the level's
-- solid surfaces wherever they lead: over the ground, up walls and round corners.
ACTOR_Register_Def({
    actor_type = "entities.drifter",
    protoscene_id = "entities.drifter",
    move_mode = MOVE_MODE_HUGGER,
    move_speed = 1.5,
    health = 1,
    vis_radius = 1,
    flow_align = FLOW_ALIGN_NEUTRAL,
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
    },
    states_table = {
        {
            __state_name__ = "crawl",
            Init = function(params, actor)
                actor:Set_Behavior(BEHAVIOR_MOVE_SURFACE)
            end,
        },
    },
})

-- The scenes of the level objects that take theirs from game variables.
ENTITY_set_static_attribute("door_default_proto_id", "objects.door")
ENTITY_set_static_attribute("switch_default_proto_id", "objects.switch")
ENTITY_set_static_attribute("platform_default_proto_id", "objects.platform")
ENTITY_set_static_attribute("checkpoint_default_proto_id", "objects.checkpoint")
ENTITY_set_static_attribute("breakable_default_proto_id", "objects.breakable")
-- The pickups: coins and multipliers share one quad; the radius is that of their pickup circle.
ENTITY_set_static_attribute("collectable_radius", 0.5)
ENTITY_set_static_attribute("collectable_small_coin_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_coin_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_multiplier_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_health_pack_proto_id", "objects.health")
ENTITY_set_static_attribute("collectable_meta_proto_id", "objects.meta")
ENTITY_set_static_attribute("platform_fpl_default_proto_id", "objects.platform_light")
ENTITY_set_static_attribute("launchpad_default_proto_id", "objects.launchpad")
ENTITY_set_static_attribute("spikes_dynamic_default_proto_id", "objects.spikes")
