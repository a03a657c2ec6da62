-- Entity definitions: the enemies of the world. A drifter crawls along the level's solid surfaces
-- wherever they lead: over the ground, up walls and round corners; a walker patrols the ground and
-- strikes at a player who comes close; a shooter stands and fires light shots at the player. Each
-- has a body the player's attacks hit, a shape that hurts on touch or in a strike, and coins to drop.

-- A state's Update that moves on to the state numbered next_state once the state has lasted longer
-- than seconds (its Init starts the count: params.time = 0).
local function Move_On_After(seconds, next_state)
    return function(params, actor, dt)
        params.time = params.time + dt
        if params.time > seconds then
            actor:Set_Next_State(next_state)
        end
    end
end

-- A state's update that moves on once the actor's figure or level has sent the event.
local function Move_On_Event(event, next_state)
    return function(params, actor, dt)
        if actor:Check_Event(event) then
            actor:Set_Next_State(next_state)
        end
    end
end

-- The effects every enemy shows (its flow, its flow's swap, its stun and its death), made with each
-- level in front of the scene, where they show whenever an enemy spawns one.
PARTICLE_register("EnemyAlignDark")
PARTICLE_register("EnemyAlignLight")
PARTICLE_register("EnemySwapAlignmentDark")
PARTICLE_register("EnemySwapAlignmentLight")
PARTICLE_register("EnemyStunned")
PARTICLE_register("EnemyDeath")

ACTOR_Register_Def({
    actor_type = "entities.drifter",
    protoscene_id = "entities.drifter",
    move_mode = MOVE_MODE_HUGGER,
    move_speed = 1.5,
    health = 2,
    damage = 1,
    vis_radius = 1,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_SMALL,
    coin_drop = 2,
    points = 200,
    has_changing_dir_anim = false,
    col_bounds = Vec3(1.2, 1.2, 0),
    -- Its body and its bite hurt by touch with the actor's damage.
    collisions = {
        { dims = Vec3(1.2, 1.2, 0) },
        { dims = Vec3(1.0, 1.0, 0), is_attack = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
        -- A hit stops it; it crawls on once the hit is over.
        On_Hit = function(params, actor)
            actor:Set_Next_State(0)
        end,
        -- The figure sinks while the body fades.
        On_Killed = function(params, actor)
            actor:Post_Anim_Event("event_die")
        end,
    },
    states_table = {
        {
            __state_name__ = "crawl",
            Init = function(params, actor)
                actor:Set_Behavior(BEHAVIOR_MOVE_SURFACE)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Enable_Col_Obj_Safe(1, true)
            end,
        },
    },
})

-- The walker: patrols, turning at walls and ledges; within reach of a player it stops, faces them
-- and strikes with its arm (shape 1) for a moment, then walks on. The swing whooshes and the blow
-- thumps where the arm is.
local WALKER_ARM = generate_minimd5("arm")
local WALKER_SWING_LOOP = generate_minimd5("enemy_walker_swing_loop")
local WALKER_STRIKE = generate_minimd5("enemy_walker_strike")
ACTOR_Register_Def({
    actor_type = "entities.walker",
    protoscene_id = "entities.walker",
    -- The commonest enemy: each level holds its figures ready, and a walker that falls gives its
    -- figure back for the next one.
    pool_count = 4,
    move_mode = MOVE_MODE_NORMAL,
    move_speed = 1.5,
    health = 4,
    damage = 1,
    vis_radius = 2,
    flow_align = FLOW_ALIGN_LIGHT,
    enemy_type = ENEMY_MEDIUM,
    stop_mode = STOP_LEDGE_WALL,
    coin_drop = 3,
    mult_drop = 1,
    points = 500,
    -- Its figure turns round: the walker waits for the turn to end before it walks on.
    has_changing_dir_anim = true,
    col_bounds = Vec3(1.0, 1.6, 0),
    -- Its body hurts by touch and its arm while it strikes, each with the actor's damage.
    collisions = {
        { dims = Vec3(1.0, 1.6, 0) },
        { dims = Vec3(1.0, 0.6, 0), offset = Vec3(0.9, 0.6, 0), is_attack = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        -- The turn is over whenever the script runs: the figure goes back to walking or standing.
        Update = function(params, actor, dt)
            actor:Set_Anim_Input("changing_dir", "false")
        end,
        -- A hit knocks it out of its stride: it patrols again once the hit is over.
        On_Hit = function(params, actor)
            actor:Set_Next_State(0)
        end,
        -- The figure falls while the body fades.
        On_Killed = function(params, actor)
            actor:Post_Anim_Event("event_die")
        end,
    },
    states_table = {
        {
            __state_name__ = "patrol",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_NONE)
                actor:Set_Behavior(BEHAVIOR_PATROL)
                params.rest = 1.0
            end,
            Update = function(params, actor, dt)
                params.rest = params.rest - dt
                if params.rest < 0 and actor:Get_Dist(TARGET_PLAYER_X) < 1.8 and actor:Get_Dist(TARGET_PLAYER_Y) < 1.5 then
                    actor:Set_Next_State(1)
                end
            end,
        },
        {
            __state_name__ = "strike",
            Init = function(params, actor)
                actor:Set_Behavior(BEHAVIOR_IDLE)
                actor:Force_Face_Target(TARGET_PLAYER)
                actor:Play_Sfx_Loop(WALKER_SWING_LOOP, true, WALKER_ARM)
                params.time = 0
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                if params.time > 0.3 and params.time - dt <= 0.3 then
                    actor:Enable_Col_Obj_Safe(1, true)
                    actor:Play_Bone_Sfx(WALKER_STRIKE, WALKER_ARM)
                elseif params.time > 0.6 then
                    actor:Enable_Col_Obj_Safe(1, false)
                    actor:Set_Next_State(0)
                end
            end,
            On_Exit = function(params, actor)
                actor:Enable_Col_Obj_Safe(1, false)
                actor:Play_Sfx_Loop(WALKER_SWING_LOOP, false, WALKER_ARM)
            end,
        },
    },
})

-- The shooter: dark, it stands facing the player and fires a light shot at them every two seconds
-- while they are within fifteen units.
ACTOR_Register_Def({
    actor_type = "entities.shooter",
    protoscene_id = "entities.shooter",
    move_mode = MOVE_MODE_NONE,
    health = 3,
    damage = 1,
    vis_radius = 2,
    flow_align = FLOW_ALIGN_DARK,
    enemy_type = ENEMY_MEDIUM,
    coin_drop = 4,
    points = 500,
    has_changing_dir_anim = false,
    col_bounds = Vec3(1.4, 1.4, 0),
    collisions = {
        -- Its body hurts by touch: a player jumps over it or strikes it down. It stands as tall as
        -- its figure, into the band a standing player's sword sweeps.
        { dims = Vec3(1.4, 1.4, 0) },
    },
    attacks = {
        { name = "shot", barrage_id = "shot_light", offset = Vec3(0.5, 0.8, 0) },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
        -- A hit throws off its aim: it reels for a moment and watches again, its next shot a second
        -- away.
        On_Hit = function(params, actor)
            actor:Set_Next_State(1)
        end,
        -- The figure slumps while the body fades.
        On_Killed = function(params, actor)
            debug_log("entities.shooter: beaten")
            actor:Post_Anim_Event("event_die")
        end,
    },
    states_table = {
        {
            __state_name__ = "watch",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                params.reload = 1.0
            end,
            Update = function(params, actor, dt)
                params.reload = params.reload - dt
                if params.reload < 0 and actor:Get_Dist(TARGET_PLAYER) < 15 then
                    actor:Init_Attack(0)
                    params.reload = 2.0
                    -- The figure ducks its cap for a moment.
                    actor:Set_Anim_Input("firing", "true")
                elseif params.reload < 1.7 then
                    actor:Set_Anim_Input("firing", "false")
                end
            end,
        },
        {
            __state_name__ = "reel",
            Init = function(params, actor)
                actor:Set_Anim_Input("firing", "false")
                params.time = 0
            end,
            Update = Move_On_After(0.3, 0),
        },
    },
})

-- Its light twin, in the same scene: every two seconds it fires a volley, a fan of light shots, a
-- ring of dark ones a second later and a dark beam at the player, at a player within eighteen units;
-- the first volley comes at once. Only a dark player's blows hurt it.
ACTOR_Register_Def({
    actor_type = "entities.shooter_light",
    protoscene_id = "entities.shooter_light",
    move_mode = MOVE_MODE_NONE,
    health = 3,
    damage = 1,
    vis_radius = 2,
    flow_align = FLOW_ALIGN_LIGHT,
    enemy_type = ENEMY_MEDIUM,
    coin_drop = 4,
    points = 500,
    has_changing_dir_anim = false,
    col_bounds = Vec3(1.4, 1.4, 0),
    collisions = {
        -- Its body hurts by touch: a player jumps over it or strikes it down. It stands as tall as
        -- its figure, into the band a standing player's sword sweeps.
        { dims = Vec3(1.4, 1.4, 0) },
    },
    attacks = {
        { name = "volley", barrage_id = "shooter_volley", offset = Vec3(0.5, 0.8, 0) },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
        -- The figure slumps while the body fades.
        On_Killed = function(params, actor)
            debug_log("entities.shooter_light: beaten")
            actor:Post_Anim_Event("event_die")
        end,
    },
    states_table = {
        {
            __state_name__ = "watch",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                params.reload = 0.2
            end,
            Update = function(params, actor, dt)
                params.reload = params.reload - dt
                if params.reload < 0 and actor:Get_Dist(TARGET_PLAYER) < 18 then
                    actor:Init_Attack(0)
                    params.reload = 2.0
                    -- The figure ducks its cap for a moment.
                    actor:Set_Anim_Input("firing", "true")
                elseif params.reload < 1.7 then
                    actor:Set_Anim_Input("firing", "false")
                end
            end,
        },
    },
})

-- A boss's last two states (its states 3 and 4): four seconds of its "dying" animation, with the
-- collision quiet (if any) switched off first, then dead, logged as "<name>: dead", sending events
-- in order.
local function Boss_Death_States(name, quiet, events)
    return {
        __state_name__ = "STATE_DYING",
        Init = function(params, actor)
            if quiet then
                actor:Enable_Col_Obj_Safe(quiet, false)
            end
            actor:Set_Anim_Input("actor_state", "dying")
            params.time = 0
        end,
        Update = Move_On_After(4.0, 4),
    }, {
        __state_name__ = "STATE_DEAD",
        Init = function(params, actor)
            debug_log(name .. ": dead")
            actor:Set_Anim_Input("actor_state", "dead")
            for _, event in ipairs(events) do
                actor:Send_Event(event)
            end
        end,
    }
end

-- The golem: the arena's boss. It stands where it is placed and wakes for a moment; then it charges
-- its strength (about three seconds: rocks wind up round its staff and the staff glows), strikes the
-- ground (the blow's shock hurts whoever stands near its feet) and lets its charge go, which sends the
-- spike wave along the floor and back before it charges again. Its body and, while charged, its staff take the players' hits; near the staff a charge past
-- half hurts. Every hit flares one of its four glowing stones in turn. Beaten, it sinks into its dying
-- state and, a few seconds later, stays dead (and dead whenever the arena is entered again) and tells
-- the level so.
-- Ids the golem answers to that have no names of their own.
local GOLEM_FIRST_CHARGE = minimd5_from_hex("0x28747036")
local GOLEM_CHARGED = minimd5_from_hex("0x57E896B6")
local GOLEM_RELEASE = minimd5_from_hex("0xDB83A93A")
-- Its staff and stones (by the ids the golem looks for), and the hits on the stones it is told of.
local GOLEM_WEAPON = minimd5_from_hex("0xA81B13AF")
local GOLEM_PARTS = {
    { name = minimd5_from_hex("0x5EDE1139"), hit = minimd5_from_hex("0x6C74FEA8") },
    { name = minimd5_from_hex("0xD17FAC62"), hit = minimd5_from_hex("0x6736141C") },
    { name = minimd5_from_hex("0xA81B860C"), hit = minimd5_from_hex("0x9FE971E7") },
    { name = minimd5_from_hex("0x4A79A698"), hit = minimd5_from_hex("0xCBB17A5D") },
}
ACTOR_Register_Def({
    actor_type = "entities.golem",
    actor_class = "Boss_Golem",
    protoscene_id = "entities.golem",
    move_mode = MOVE_MODE_NONE,
    -- Beaten, it stays where it stands: its own states dim it and keep it.
    default_death = false,
    health = 400,
    damage = 1,
    vis_radius = 8,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_BOSS,
    points = 5000,
    has_changing_dir_anim = false,
    col_bounds = Vec3(3, 6, 0),
    -- The staff in its hand, the three stones on its shoulders and hips, and the core on its chest
    -- (scenes the arena loads).
    attached_objs = {
        { name = GOLEM_WEAPON, proto_id = "entities.golem_weapon", global_proto = false, bone_id = "hand" },
        { name = GOLEM_PARTS[1].name, proto_id = "entities.golem_part", global_proto = false,
          bone_id = minimd5_from_hex("0xC997B583") },
        { name = GOLEM_PARTS[2].name, proto_id = "entities.golem_part", global_proto = false,
          bone_id = minimd5_from_hex("0x05D5ED8E") },
        { name = GOLEM_PARTS[3].name, proto_id = "entities.golem_part", global_proto = false, bone_id = "hips" },
        { name = GOLEM_PARTS[4].name, proto_id = "entities.golem_core", global_proto = false, bone_id = "body",
          offset = Vec3(0, 1.3, 0) },
    },
    collisions = {
        -- 0: the body.
        { dims = Vec3(3, 6, 0) },
        -- 1: the staff's hit box, which the golem grows with its charge.
        { name = minimd5_from_hex("0xF0C73CEE"), dims = Vec3(1, 1, 0) },
        -- 2: the charge's reach round the staff, which the golem switches on past half its charge.
        { name = minimd5_from_hex("0xBB49A230"), is_attack = true, dims = Vec3(1.6, 1.6, 0), damage = 1 },
        -- 3: the blow's shock along the ground on both sides of its feet, for a moment as it strikes.
        { is_attack = true, dims = Vec3(8, 1.2, 0), damage = 0.5 },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
            params.part = 0
        end,
        Update = function(params, actor, dt)
        end,
        -- Each hit flares the next stone; the core flares at every fourth.
        On_Hit = function(params, actor)
            params.part = (params.part or 0) % 4 + 1
            actor:Send_Event(GOLEM_PARTS[params.part].hit)
        end,
        On_Killed = function(params, actor)
            debug_log("entities.golem: beaten")
            actor:Set_Next_State(3)
        end,
    },
    states_table = {
        {
            __state_name__ = "STATE_WAKE_UP",
            Init = function(params, actor)
                params.time = 0
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                if params.time > 1.5 then
                    debug_log("entities.golem: awake")
                    actor:Enable_Col_Obj_Safe(0, true)
                    actor:Enable_Col_Obj_Safe(1, true)
                    actor:Send_Event(GOLEM_FIRST_CHARGE)
                    actor:Set_Next_State(1)
                end
            end,
        },
        {
            -- Charging: the golem itself grows the charge and says when it is full.
            __state_name__ = "STATE_CHARGE",
            Init = function(params, actor)
                actor:Set_Anim_Input("actor_state", "charge")
            end,
            Update = Move_On_Event(GOLEM_CHARGED, 2),
        },
        {
            -- The blow: the ground shakes, and a moment later the charge goes out into the spike wave.
            __state_name__ = "STATE_ATTACK",
            Init = function(params, actor)
                debug_log("entities.golem: strikes")
                actor:Set_Anim_Input("actor_state", "strike")
                params.time = 0
                actor:Shake_Screen(0.3, 0.5, 0.4)
                actor:Enable_Col_Obj_Safe(3, true)
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                if params.time > 0.3 then
                    actor:Enable_Col_Obj_Safe(3, false)
                end
                if params.time > 0.5 then
                    actor:Send_Event(GOLEM_RELEASE)
                    actor:Set_Next_State(1)
                end
            end,
        },
        Boss_Death_States("entities.golem", 3, { generate_minimd5("golem_defeated") }),
    },
})

-- The arena spider: the second boss. It hangs on its thread above the players' turret, out of their
-- swords' reach; its only weak point is its eye, and only the turret's beam strikes it. It spits a
-- dark shot at the players, then stomps its legs (a turret shot
-- fired while it stomps is the near one, which strikes five times), and starts again. Beaten, it
-- curls up, and a few seconds later it is dead (and dead whenever the arena is entered again): it
-- tells the turret and the level so.
local SPIDER_EYE = minimd5_from_hex("0x6F215EE1")
local SPIDER_EYE_BEAM = minimd5_from_hex("0x2DD1A2EA")
local SPIDER_BOSS_END = generate_minimd5("boss_end")
local SPIDER_DEFEATED = generate_minimd5("spider_defeated")
local SPIDER_BATTLE_PREPARE = minimd5_from_hex("0x71E5111E")
local SPIDER_TURRET_ENABLE = minimd5_from_hex("0x998A12E3")
ACTOR_Register_Def({
    actor_type = "entities.spider",
    actor_class = "boss_spider",
    protoscene_id = "entities.spider",
    move_mode = MOVE_MODE_NONE,
    -- Beaten, it stays where it hangs: its own states darken and keep it.
    default_death = false,
    health = 28,
    damage = 1,
    -- Awake anywhere in its arena: off screen it would start over where it was made, above the
    -- view, with its eye shut to the turret's beam.
    vis_radius = 40,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_BOSS,
    points = 5000,
    has_changing_dir_anim = false,
    col_bounds = Vec3(3.2, 2.2, 0),
    -- The head with the eye hangs under its body (a scene the arena loads); over the eye the lens of
    -- its beam, which the spider turns to look at the nearest player while it lives.
    attached_objs = {
        { name = SPIDER_EYE, proto_id = "entities.spider_head", global_proto = false, bone_id = "head" },
        { name = SPIDER_EYE_BEAM, proto_id = "entities.spider_beam", global_proto = false, bone_id = "head" },
    },
    collisions = {
        -- 0: the body, solid to the players who jump at it.
        { dims = Vec3(3.2, 2.2, 0), is_solid = true },
        -- 1: the eye under the body: the weak point the turret's beam must touch.
        { name = SPIDER_EYE, dims = Vec3(1.0, 0.8, 0), offset = Vec3(0, -0.85, 0) },
    },
    attacks = {
        { name = "spit", barrage_id = "spider_spit", offset = Vec3(0, -0.9, 0) },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
        On_Killed = function(params, actor)
            debug_log("entities.spider: beaten")
            actor:Set_Next_State(3)
        end,
    },
    states_table = {
        {
            -- A pause before it spits, a little longer the first time.
            __state_name__ = "STATE_WARNING_ATTACK",
            Init = function(params, actor)
                actor:Set_Anim_Input("actor_state", "idle")
                params.time = 0
                params.wait = params.wait and 2.5 or 3.0
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                -- The first time, once the players are in sight, the battle is prepared (its glows
                -- light and its bar shows) and the turret is switched on.
                if not params.prepared and params.time > 1.0 then
                    params.prepared = true
                    debug_log("entities.spider: the battle begins")
                    actor:Enable_Col_Obj_Safe(0, true)
                    actor:Enable_Col_Obj_Safe(1, true)
                    actor:Send_Event(SPIDER_BATTLE_PREPARE)
                    actor:Send_Event(SPIDER_TURRET_ENABLE)
                end
                if params.time > params.wait then
                    actor:Set_Next_State(1)
                end
            end,
        },
        {
            -- One spit, then a moment before the stomp.
            __state_name__ = "STATE_CONTINUOUS_ATTACK",
            Init = function(params, actor)
                params.time = 0
                params.spits = 0
            end,
            Update = function(params, actor, dt)
                params.time = params.time - dt
                if params.time < 0 then
                    if params.spits == 1 then
                        actor:Set_Next_State(2)
                        return
                    end
                    params.spits = params.spits + 1
                    params.time = 0.8
                    debug_log("entities.spider: spits")
                    actor:Set_Anim_Input("actor_state", "attack")
                    actor:Init_Attack(0)
                end
            end,
        },
        {
            -- The stomp: the arena shakes for two seconds.
            __state_name__ = "STATE_STOMP",
            Init = function(params, actor)
                debug_log("entities.spider: stomps")
                actor:Set_Anim_Input("actor_state", "stomp")
                actor:Shake_Screen(0.2, 2.0, 0.3)
                params.time = 0
            end,
            Update = Move_On_After(2.0, 0),
        },
        Boss_Death_States("entities.spider", nil, { SPIDER_BOSS_END, SPIDER_DEFEATED }),
    },
})

-- The hollow's wardens, each wearing one of the figures above. Every warden turns to the player
-- it engages; its body takes the players' blows. Those with a flow are dark, so that the light
-- flow the quarry gives beats them (the turncoat only while its dark side shows).
local function Warden(definition)
    -- Its fall goes to the log under its kind's name: play runs read which wardens were beaten.
    local main = definition.__main_actor_def__
    local killed = main.On_Killed
    local name = definition.actor_type
    main.On_Killed = function(params, actor)
        debug_log(name .. ": beaten")
        if killed then
            killed(params, actor)
        end
    end
    definition.has_changing_dir_anim = false
    definition.vis_radius = definition.vis_radius or 2
    definition.damage = definition.damage or 1
    definition.coin_drop = definition.coin_drop or 3
    definition.points = definition.points or 500
    definition.enemy_type = definition.enemy_type or ENEMY_MEDIUM
    ACTOR_Register_Def(definition)
end
local function Slump(params, actor)
    actor:Post_Anim_Event("event_die")
end
-- The last two states of what bursts (its states 1 and 2): a fuse that flashes for fuse_time, then
-- the blast (its collision 1) for a tenth of a second, logged as "<name>: bursts".
local function Fuse_And_Burst(name, fuse_state_name, fuse_time)
    return {
        __state_name__ = fuse_state_name,
        Init = function(params, actor)
            actor:Set_Behavior(BEHAVIOR_IDLE)
            actor:Init_Flash(fuse_time)
            params.time = 0
        end,
        Update = function(params, actor, dt)
            params.time = params.time + dt
            if params.time > fuse_time then
                actor:Enable_Col_Obj_Safe(1, true)
                actor:Shake_Screen(0.2, 0.3, 0.3)
                debug_log(name .. ": bursts")
                actor:Set_Next_State(2)
            end
        end,
    }, {
        __state_name__ = "burst",
        Init = function(params, actor)
            params.time = 0
        end,
        Update = function(params, actor, dt)
            params.time = params.time + dt
            if params.time > 0.1 then
                -- The blast is over: its remains hurt no one who walks into them.
                actor:Enable_Col_Obj_Safe(1, false)
                actor:Kill_Natural()
            end
        end,
    }
end

-- The pacer: walks its path back and forth (the level gives it the points), always looking where the
-- path takes it, and strikes with its arm as it passes.
Warden({
    actor_type = "entities.pacer",
    protoscene_id = "entities.walker_dark",
    move_mode = MOVE_MODE_PATTERN,
    move_speed = 2.0,
    health = 3,
    flow_align = FLOW_ALIGN_DARK,
    col_bounds = Vec3(1.0, 1.6, 0),
    collisions = {
        { dims = Vec3(1.0, 1.6, 0) },
        { dims = Vec3(1.0, 0.6, 0), offset = Vec3(0.9, 0.6, 0), is_attack = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = { Init = function() end, Update = function() end, On_Killed = Slump },
    states_table = {
        {
            __state_name__ = "pace",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Enable_Col_Obj_Safe(1, true)
                actor:Set_Facing_Target(TARGET_PATH_VEL)
                actor:Set_Behavior(BEHAVIOR_MOVE_PATH)
            end,
        },
    },
})

-- The stalker: runs at the player it sees within twelve units; a hit sends it fleeing for a second
-- and a half before it turns on them again.
Warden({
    actor_type = "entities.stalker",
    protoscene_id = "entities.walker_dark",
    move_mode = MOVE_MODE_NORMAL,
    move_speed = 3.0,
    accel_rate = 12.0,
    health = 4,
    flow_align = FLOW_ALIGN_DARK,
    stop_mode = STOP_LEDGE,
    col_bounds = Vec3(1.0, 1.6, 0),
    collisions = {
        { dims = Vec3(1.0, 1.6, 0) },
        { dims = Vec3(0.8, 0.8, 0), offset = Vec3(0.6, 0.6, 0), is_attack = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function() end,
        Update = function() end,
        On_Hit = function(params, actor)
            actor:Set_Next_State(1)
        end,
        On_Killed = Slump,
    },
    states_table = {
        {
            __state_name__ = "chase",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Enable_Col_Obj_Safe(1, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                actor:Set_Moving_Target(TARGET_PLAYER)
                actor:Set_Behavior(BEHAVIOR_IDLE)
            end,
            Update = function(params, actor, dt)
                if actor:Get_Dist(TARGET_PLAYER) < 12 then
                    actor:Set_Behavior(BEHAVIOR_CHASE_TARGET)
                else
                    actor:Set_Behavior(BEHAVIOR_IDLE)
                end
            end,
        },
        {
            __state_name__ = "flee",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(1, false)
                debug_log("entities.stalker: flees")
                actor:Set_Behavior(BEHAVIOR_EVADE_TARGET)
                params.time = 0
            end,
            Update = Move_On_After(1.5, 0),
        },
    },
})

-- The turncoat: a turret of both flows (a two-toned figure of its own) that swaps its flow every three
-- seconds; only a blow of the other flow than it has at that moment hurts it. It fires a shot of its
-- flow while the player is near.
Warden({
    actor_type = "entities.turncoat",
    protoscene_id = "entities.turncoat",
    move_mode = MOVE_MODE_NONE,
    health = 3,
    flow_align = FLOW_ALIGN_DARK,
    has_dual_identity = true,
    flow_swap_interval = 3.0,
    col_bounds = Vec3(1.4, 1.0, 0),
    collisions = {
        -- As tall as its figure: a sword swung on the ground reaches a body this high.
        { dims = Vec3(1.4, 1.4, 0) },
    },
    attacks = {
        { name = "shot", barrage_id = "shot_light", offset = Vec3(0.5, 0.8, 0), is_aligned = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
            actor:Allow_Flow_Swap(true)
        end,
        Update = function() end,
        On_Killed = Slump,
    },
    states_table = {
        {
            __state_name__ = "watch",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                params.reload = 1.5
            end,
            Update = function(params, actor, dt)
                params.reload = params.reload - dt
                if params.reload < 0 and actor:Get_Dist(TARGET_PLAYER) < 14 then
                    actor:Init_Attack(0)
                    params.reload = 2.5
                end
            end,
        },
    },
})

-- The bulwark: it stands its ground, and a shield before its face turns every blow of the sword; a
-- smite or a charged blow breaks through and stuns it for three seconds, while which any blow hurts.
Warden({
    actor_type = "entities.bulwark",
    protoscene_id = "entities.walker_neutral",
    move_mode = MOVE_MODE_NORMAL,
    move_speed = 0.8,
    health = 4,
    flow_align = FLOW_ALIGN_NEUTRAL,
    stop_mode = STOP_LEDGE_WALL,
    col_bounds = Vec3(1.0, 1.6, 0),
    stun_pfx_offset = Vec3(0, 2.0, 0),
    collisions = {
        -- 0: the body; the sword's blows glance off it unless it is stunned.
        { dims = Vec3(1.0, 1.6, 0), ignore_hit_mask = 15 },
        -- 1: the shield before it.
        { dims = Vec3(0.4, 1.8, 0), offset = Vec3(0.8, 0.2, 0), is_shield = true, shield_brk_mask = 144 },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function() end,
        Update = function() end,
        On_Hit = function(params, actor)
            local blow = actor:Get_Damage_Info().attack_type
            if not actor:Is_Stunned() and (blow == P_ATTACK_SMITE or blow == P_ATTACK_CHARGED) then
                actor:Set_Next_State(1)
            end
        end,
        On_Killed = Slump,
    },
    states_table = {
        {
            __state_name__ = "guard",
            Init = function(params, actor)
                actor:Set_Stunned(false)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Enable_Col_Obj_Safe(1, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                actor:Set_Behavior(BEHAVIOR_IDLE)
            end,
        },
        {
            __state_name__ = "stunned",
            Init = function(params, actor)
                actor:Set_Stunned(true)
                debug_log("entities.bulwark: stunned")
                actor:Enable_Col_Obj_Safe(1, false)
                actor:Set_Behavior(BEHAVIOR_IDLE)
                params.time = 0
            end,
            Update = Move_On_After(3.0, 0),
        },
    },
})

-- The burster: crawls toward the player and, close enough or struck, swells for a second and bursts;
-- the blast hurts the player and kills the other wardens it reaches.
Warden({
    actor_type = "entities.burster",
    protoscene_id = "entities.drifter",
    move_mode = MOVE_MODE_NORMAL,
    move_speed = 1.2,
    health = 2,
    damage = 2,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_SMALL,
    coin_drop = 2,
    points = 300,
    stop_mode = STOP_LEDGE,
    col_bounds = Vec3(1.2, 1.2, 0),
    collisions = {
        { dims = Vec3(1.2, 1.2, 0) },
        -- 1: the blast.
        { dims = Vec3(4.0, 3.0, 0), is_explosion = true, do_enemy_dmg = true, damage = 2 },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function() end,
        Update = function() end,
        On_Hit = function(params, actor)
            actor:Set_Next_State(1)
        end,
        On_Killed = Slump,
    },
    states_table = {
        {
            __state_name__ = "creep",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                actor:Set_Moving_Target(TARGET_PLAYER)
                actor:Set_Behavior(BEHAVIOR_CHASE_TARGET)
            end,
            Update = function(params, actor, dt)
                if actor:Get_Dist(TARGET_PLAYER) < 2.5 then
                    actor:Set_Next_State(1)
                end
            end,
        },
        Fuse_And_Burst("entities.burster", "swell", 1.0),
    },
})

-- The warder: stands and, while the player is within sixteen units, sends a ring of shots that
-- leaves half a second after the warning, then holds a level beam on them for a second and a half.
Warden({
    actor_type = "entities.warder",
    protoscene_id = "entities.shooter",
    move_mode = MOVE_MODE_NONE,
    health = 4,
    flow_align = FLOW_ALIGN_DARK,
    col_bounds = Vec3(1.4, 1.0, 0),
    collisions = {
        -- As tall as the turret: a sword swung on the ground reaches a body this high.
        { dims = Vec3(1.4, 1.4, 0) },
    },
    attacks = {
        { name = "ring", barrage_id = "ring_dark", offset = Vec3(0, 0.8, 0) },
        -- Level, out the way it faces (angles turn clockwise from straight up): at the player it
        -- has turned to.
        { name = "beam", barrage_id = "warder_beam", offset = Vec3(0.5, 0.8, 0), is_beam = true, base_rot = 90 },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = { Init = function() end, Update = function() end, On_Killed = Slump },
    states_table = {
        {
            __state_name__ = "watch",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Facing_Target(TARGET_PLAYER)
                params.reload = 1.0
            end,
            Update = function(params, actor, dt)
                params.reload = params.reload - dt
                if params.reload < 0 and actor:Get_Dist(TARGET_PLAYER) < 16 then
                    actor:Set_Anim_Input("firing", "true")
                    actor:Init_Attack(0, 0.5)
                    actor:Set_Next_State(1)
                end
            end,
        },
        {
            __state_name__ = "beam",
            Init = function(params, actor)
                params.time = 0
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                if params.time > 0.6 and params.time - dt <= 0.6 then
                    actor:Init_Attack(1)
                    debug_log("entities.warder: holds its beam")
                elseif params.time > 2.1 then
                    -- Let go of the beam: it goes out at once rather than at the end of its lifetime.
                    actor:End_Attack(1, true)
                    actor:Set_Anim_Input("firing", "false")
                    actor:Set_Next_State(0)
                end
            end,
            On_Exit = function(params, actor)
                actor:End_Attack(1, true)
            end,
        },
    },
})

-- The bomb a bomb turret drops: it falls, and on the ground, on a player or on what bombs break (or
-- struck) its fuse burns for half a second before it bursts; the blast hurts whoever stands near
-- and breaks the walls and floors that only bombs break.
ACTOR_Register_Def({
    actor_type = "drop_bomb",
    protoscene_id = "objects_cellar.bomb",
    move_mode = MOVE_MODE_NORMAL,
    move_speed = 0,
    health = 1,
    damage = 1,
    vis_radius = 1,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_SMALL,
    coin_drop = 0,
    points = 0,
    has_changing_dir_anim = false,
    col_bounds = Vec3(0.8, 0.8, 0),
    collisions = {
        { dims = Vec3(0.8, 0.8, 0) },
        -- 1: the blast, reaching as far below the bomb as above it: a bomb bursts on what it broke.
        { dims = Vec3(4.0, 3.0, 0), offset = Vec3(0, -1.5, 0), is_explosion = true, do_enemy_dmg = true, damage = 1 },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function() end,
        Update = function() end,
        On_Hit = function(params, actor)
            actor:Set_Next_State(1)
        end,
    },
    states_table = {
        {
            __state_name__ = "fall",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Behavior(BEHAVIOR_IDLE)
                actor:Apply_Gravity(true)
                params.time = 0
            end,
            Update = function(params, actor, dt)
                -- It has left the turret's hatch before it looks for where it lands: whatever it
                -- touches, or anything that stops its fall.
                params.time = params.time + dt
                if params.time > 0.2 and (actor:Is_Colliding_Entity() or actor:Get_Vel_Y() > -0.05) then
                    actor:Set_Next_State(1)
                end
            end,
        },
        Fuse_And_Burst("drop_bomb", "fuse", 0.5),
    },
})

-- The scenes of the level objects that take theirs from game variables.
-- The last boss: it floats where it is placed and is never struck itself; its wheels of nodes are
-- the targets. The arena's level script deals the last blow once the third wheel is down.
local CHAOS_LAST_BLOW = generate_minimd5("boss_chaos_last_blow")
ACTOR_Register_Def({
    actor_type = "entities.chaos",
    actor_class = "boss_chaos",
    protoscene_id = "entities.chaos",
    move_mode = MOVE_MODE_NONE,
    default_death = false,
    health = 30,
    damage = 0,
    vis_radius = 30,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_BOSS,
    points = 20000,
    has_changing_dir_anim = false,
    col_bounds = Vec3(4, 4, 0),
    collisions = {},
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
            params.fallen = false
        end,
        Update = function(params, actor, dt)
            if not params.fallen and actor:Check_Event(CHAOS_LAST_BLOW) then
                params.fallen = true
                debug_log("entities.chaos: the last blow")
                actor:Kill_Natural()
            end
        end,
        -- Struck down, its figure breaks apart while the arena bursts round it.
        On_Killed = function(params, actor)
            debug_log("entities.chaos: dying")
            actor:Set_Anim_Input("actor_state", "dying")
        end,
    },
    states_table = {
        { __state_name__ = "float", Init = function(params, actor) end },
    },
})

ENTITY_set_static_attribute("door_default_proto_id", "objects.door")
ENTITY_set_static_attribute("switch_default_proto_id", "objects.switch")
ENTITY_set_static_attribute("platform_default_proto_id", "objects.platform")
ENTITY_set_static_attribute("checkpoint_default_proto_id", "objects.checkpoint")
ENTITY_set_static_attribute("breakable_default_proto_id", "objects.breakable")
-- A gate's door is solid until the players are led through it: they start the transition by
-- stepping into the strip this wide in front of it.
ENTITY_set_static_attribute("transition_trigger_width", 1.0)
-- Arriving players (and a game continued at a gate) stop this far past the box in which the gate
-- counts the players in front of it: more than half a body, so that standing there does not open it.
ENTITY_set_static_attribute("transition_entry_extra", 0.2)
-- The pickups: coins and multipliers share one quad; the radius is that of their pickup circle.
ENTITY_set_static_attribute("collectable_radius", 0.5)
ENTITY_set_static_attribute("collectable_small_coin_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_coin_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_multiplier_proto_id", "objects.coin")
ENTITY_set_static_attribute("collectable_health_pack_proto_id", "objects.health")
ENTITY_set_static_attribute("collectable_meta_proto_id", "objects.meta")
ENTITY_set_static_attribute("collectable_flow_pickup_proto_id", "objects.flow_pickup")
-- The spider's and the shaman's boss keys show as a guardian's key.
ENTITY_set_static_attribute("collectable_boss_key_spider_proto_id", "objects.boss_key")
ENTITY_set_static_attribute("collectable_boss_key_shaman_proto_id", "objects.boss_key")
ENTITY_set_static_attribute("platform_fpl_default_proto_id", "objects.platform_light")
ENTITY_set_static_attribute("launchpad_default_proto_id", "objects.launchpad")
ENTITY_set_static_attribute("spikes_dynamic_default_proto_id", "objects.spikes")
ENTITY_set_static_attribute("spikes_dynamic_light_proto_id", "objects.spikes_light")
ENTITY_set_static_attribute("shrine_health_default_proto_id", "objects.shrine_health")
ENTITY_set_static_attribute("shrine_flow_default_proto_id", "objects.shrine_flow")
ENTITY_set_static_attribute("teleporter_default_proto_id", "objects.teleporter")
-- What the upgrade shrines ask for each player's first, second and third upgrade of a kind, in coins.
ENTITY_set_upgrade_count(1, 200, UPGRADE_HEALTH)
ENTITY_set_upgrade_count(2, 400, UPGRADE_HEALTH)
ENTITY_set_upgrade_count(3, 800, UPGRADE_HEALTH)
ENTITY_set_upgrade_count(1, 200, UPGRADE_FLOW)
ENTITY_set_upgrade_count(2, 400, UPGRADE_FLOW)
ENTITY_set_upgrade_count(3, 800, UPGRADE_FLOW)

-- The shaman: the boss of its arena. It floats above the floor, hidden until the players come in
-- sight; then it rises, shows its bar and blinks from point to point along the floor (swapping its
-- flow at each blink), casting a fan of bolts at the players between blinks. Its body takes the
-- players' hits. Hurt enough, it vanishes and breaks the floor's bridge: the players fall down the
-- pit below, where its code catches whoever drops out of sight on a rescue platform that lifts them
-- up beside it, and its crushing hand watches the platforms that pass. There it fights on from the
-- pit's last two points; hurt further, it takes its revenge: its two barrage hands rise and fire,
-- and when both are done it fights on. Beaten, it sinks into its dying state and, a few seconds
-- later, it is dead and ends its fight (its code then gathers the players and sends them down to
-- the hub), and tells the level so.
local SHAMAN_START = minimd5_from_hex("0x87902D7C")
local SHAMAN_TELEPORT_WARNING = minimd5_from_hex("0x32F12C1B")
local SHAMAN_TELEPORT_OUT = minimd5_from_hex("0x87AB45B3")
local SHAMAN_FLASH = minimd5_from_hex("0x4C8E3841")
local SHAMAN_CRUSH_HAND = minimd5_from_hex("0xC6093345")
local SHAMAN_FALL_BEGINS = minimd5_from_hex("0x0FCFD3AF")
local SHAMAN_RIGHT_HANDS = minimd5_from_hex("0x336E7B1A")
local SHAMAN_REVENGE_OVER = minimd5_from_hex("0x42562F88")
-- Its health when it breaks the floor, and when it takes its revenge in the pit. On the floor it
-- wears no flow and a flowed player's blow takes three, so the first blow breaks the floor; down the
-- pit only a blow of the other flow hurts it, by one: nine bring its revenge and twelve more beat
-- it, a fight of well over a minute between its bolts and its blinks.
local SHAMAN_COLLAPSE_HEALTH = 21
local SHAMAN_REVENGE_HEALTH = 12
-- States by index: 0 asleep, 1 shown and casting, 2 blinking, 3 dying, 4 dead, 5 breaking the
-- floor, 6 its revenge.
local SHAMAN_CAST, SHAMAN_BLINK, SHAMAN_WAIT, SHAMAN_REVENGE = 1, 2, 5, 6
-- (Named, so that both come into the states' table: a call amid a table's entries gives it one.)
local SHAMAN_DYING, SHAMAN_DEAD =
    Boss_Death_States("entities.shaman", 0, { generate_minimd5("boss_end"), generate_minimd5("shaman_defeated") })
ACTOR_Register_Def({
    actor_type = "entities.shaman",
    actor_class = "boss_shaman",
    protoscene_id = "entities.shaman",
    move_mode = MOVE_MODE_NONE,
    -- Beaten, it stays where it floats: its own states dim it and its code hides it.
    default_death = false,
    health = 24,
    damage = 1,
    -- Its box is placed once, where it first floats: wide enough that it still runs its fight when
    -- the view has followed the players down the pit.
    vis_radius = 70,
    flow_align = FLOW_ALIGN_NEUTRAL,
    enemy_type = ENEMY_BOSS,
    points = 5000,
    has_changing_dir_anim = false,
    col_bounds = Vec3(2.4, 4.6, 0),
    collisions = {
        -- 0: the body, which the players strike while it shows.
        { dims = Vec3(2.4, 4.6, 0) },
    },
    attacks = {
        { name = "bolts", barrage_id = "shaman_bolts", offset = Vec3(0, 3.2, 0) },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
            -- What its fight has been through: the floor broken, the revenge taken.
            params.fallen = false
            params.revenged = false
        end,
        Update = function(params, actor, dt)
        end,
        On_Hit = function(params, actor)
            debug_log("entities.shaman: struck")
        end,
        On_Killed = function(params, actor)
            debug_log("entities.shaman: beaten")
            actor:Set_Next_State(3)
        end,
    },
    states_table = {
        {
            -- Asleep until the players are near, well inside the arena's held view; then its fight
            -- starts (its bar shows, the camera holds the arena and the fight's walls rise) and, two
            -- seconds later, it first appears.
            __state_name__ = "STATE_WAKE_UP",
            Init = function(params, actor)
                params.time = nil
            end,
            Update = function(params, actor, dt)
                if params.time == nil then
                    if actor:Get_Dist(TARGET_PLAYER) < 10 then
                        debug_log("entities.shaman: the battle begins")
                        params.time = 0
                        actor:Send_Event(SHAMAN_START)
                    end
                    return
                end
                params.time = params.time + dt
                if params.time > 2.0 then
                    actor:Set_Next_State(SHAMAN_CAST)
                end
            end,
        },
        {
            -- Shown: it casts twice, a moment apart, then blinks away; hurt enough it breaks the
            -- floor instead (once), and in the pit, hurt further, it takes its revenge (once).
            __state_name__ = "STATE_BOULDER_ATTACK",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, true)
                actor:Set_Anim_Input("actor_state", "idle")
                params.time = 0
                params.casts = 0
            end,
            Update = function(params, actor, dt)
                -- The main table's params outlive the states.
                local main = params.base
                params.time = params.time + dt
                local health = actor:Get_Health()
                if params.casts < 2 and params.time > 1.2 + params.casts * 1.5 then
                    params.casts = params.casts + 1
                    debug_log("entities.shaman: casts")
                    actor:Set_Anim_Input("actor_state", "attack")
                    actor:Send_Event(SHAMAN_FLASH)
                    actor:Init_Attack(0)
                elseif params.time > 3.8 then
                    actor:Set_Next_State(SHAMAN_BLINK)
                end
                if health > 0 and health <= SHAMAN_COLLAPSE_HEALTH and not main.fallen then
                    main.fallen = true
                    actor:Set_Next_State(SHAMAN_WAIT)
                elseif health > 0 and health <= SHAMAN_REVENGE_HEALTH and main.fallen and not main.revenged then
                    main.revenged = true
                    actor:Set_Next_State(SHAMAN_REVENGE)
                end
            end,
        },
        {
            -- The blink: it warns where it will appear, vanishes (its body with it), and appears
            -- there as it leaves this state.
            __state_name__ = "STATE_TELEPORT",
            Init = function(params, actor)
                actor:Enable_Col_Obj_Safe(0, false)
                actor:Set_Anim_Input("actor_state", "idle")
                actor:Send_Event(SHAMAN_TELEPORT_OUT)
                actor:Send_Event(SHAMAN_TELEPORT_WARNING)
                params.time = 0
            end,
            Update = Move_On_After(1.0, SHAMAN_CAST),
        },
        SHAMAN_DYING,
        SHAMAN_DEAD,
        {
            -- The floor breaks: its code vanishes it, breaks the bridge and lets the players fall;
            -- once they are down the pit (it says so, and has moved it there) it appears beside them,
            -- sets its crushing hand on the passing platforms and fights on.
            __state_name__ = "STATE_WAIT",
            Init = function(params, actor)
                debug_log("entities.shaman: breaks the floor")
                actor:Enable_Col_Obj_Safe(0, false)
                actor:Set_Anim_Input("actor_state", "idle")
            end,
            Update = function(params, actor, dt)
                if actor:Check_Event(SHAMAN_FALL_BEGINS) or actor:In_Path_Point(generate_minimd5("shaman_point_5")) then
                    debug_log("entities.shaman: fights on in the pit")
                    actor:Send_Event(SHAMAN_CRUSH_HAND)
                    actor:Set_Next_State(SHAMAN_CAST)
                end
            end,
        },
        {
            -- The revenge: its code speeds the pit up and swaps its flow; its two barrage hands rise
            -- and fire. When both are done (or after a while) it fights on.
            __state_name__ = "STATE_REVENGE",
            Init = function(params, actor)
                debug_log("entities.shaman: takes its revenge")
                actor:Enable_Col_Obj_Safe(0, false)
                actor:Send_Event(SHAMAN_RIGHT_HANDS)
                params.time = 0
            end,
            Update = function(params, actor, dt)
                params.time = params.time + dt
                if actor:Check_Event(SHAMAN_REVENGE_OVER) or params.time > 12.0 then
                    debug_log("entities.shaman: its revenge is over")
                    actor:Set_Next_State(SHAMAN_CAST)
                end
            end,
        },
    },
})

-- The flying boss: it sleeps below its arena's ledge until it is met, then chases the players twice
-- along the run (the second time its beams strike ahead of them), waits while the lift carries them
-- up, rises beside the ledge and lights its three hit nodes one after the other, each taking thirty
-- blows (the battle beside the ledge is the long half of its fight). Its states are the ones the boss reacts to by name; it moves itself, the cameras and the
-- players. Beaten, it falls, bursts along its spine and dies.
local DRAGON_REACHED = generate_minimd5("boss_reached")
local DRAGON_SEGMENT_END = minimd5_from_hex("0x7BC35DA0")
local DRAGON_PLATFORM_STOPPED = minimd5_from_hex("0xD38F6D83")
local DRAGON_FLY_UP_DONE = minimd5_from_hex("0xFD3E1420")
local DRAGON_EXPLODED = minimd5_from_hex("0xD95A3909")
local DRAGON_CHASE2_DONE = generate_minimd5("boss_chase2_done")
local DRAGON_FALL = generate_minimd5("boss_fall")
local DRAGON_FALL_DONE = generate_minimd5("boss_fall_done")
local DRAGON_END = generate_minimd5("boss_end")
local DRAGON_DEFEATED = generate_minimd5("dragon_defeated")
local DRAGON_BREAK_LIFT = minimd5_from_hex("0xD28E85E3")
local DRAGON_CHECKPOINT_CHASE2 = generate_minimd5("boss_checkpoint_04_01")
local DRAGON_CHECKPOINT_LIFT = generate_minimd5("boss_checkpoint_04_02")
local DRAGON_CHASE_BEAM = 2
local DRAGON_NODE_BLOWS = 30
local function Dragon_Node(actor, k, on)
    actor:Send_Event(generate_minimd5(string.format(on and "node%d_enable" or "node%d_disable", k)))
    actor:Enable_Col_Obj_Safe(k - 1, on)
end
ACTOR_Register_Def({
    actor_type = "entities.dragon",
    actor_class = "boss_dragon",
    protoscene_id = "entities.dragon",
    -- Its figure is its arena's own (the arena's resource script asks for it).
    global_protoscene = false,
    move_mode = MOVE_MODE_NONE,
    default_death = false,
    health = 3 * DRAGON_NODE_BLOWS,
    damage = 1,
    -- It flies the whole run: it hears its events wherever it is.
    vis_radius = 1000,
    flow_align = FLOW_ALIGN_DARK,
    enemy_type = ENEMY_BOSS,
    points = 10000,
    has_changing_dir_anim = false,
    col_bounds = Vec3(16, 4, 0),
    -- The three gems on its tail, each hung from its node bone.
    attached_objs = {
        { name = "hit_node_1", proto_id = "entities.dragon_node", global_proto = false, bone_id = "hit_node_1" },
        { name = "hit_node_2", proto_id = "entities.dragon_node", global_proto = false, bone_id = "hit_node_2" },
        { name = "hit_node_3", proto_id = "entities.dragon_node", global_proto = false, bone_id = "hit_node_3" },
    },
    -- 0-2: the hit nodes, struck only while lit.
    collisions = {
        { bone_id = "hit_node_1", dims = Vec3(1.2, 1.2, 0) },
        { bone_id = "hit_node_2", dims = Vec3(1.2, 1.2, 0) },
        { bone_id = "hit_node_3", dims = Vec3(1.2, 1.2, 0) },
    },
    -- The second chase's beams: from under the jaw and from the snout at the points ahead of the
    -- players, and the one it holds from under its belly.
    attacks = {
        { name = minimd5_from_hex("0x58820201"), barrage_id = "volley_beam", bone_id = minimd5_from_hex("0x0336DDC8") },
        { name = minimd5_from_hex("0xDE1273EF"), barrage_id = "volley_beam", bone_id = minimd5_from_hex("0x8BB585F4") },
        -- 2: the second chase's held beam from under the belly, aimed by the boss while it chases.
        { name = minimd5_from_hex("0x64DE49D9"), barrage_id = "dragon_chase_beam", bone_id = minimd5_from_hex("0x70CE4E67"),
          is_beam = true },
    },
    start_state_id_INT = 0,
    __main_actor_def__ = {
        Init = function(params, actor)
        end,
        Update = function(params, actor, dt)
        end,
        -- The last node's last blow: it falls.
        On_Killed = function(params, actor)
            debug_log("entities.dragon: beaten")
            Dragon_Node(actor, 3, false)
            actor:Send_Event(DRAGON_FALL)
            actor:Set_Next_State(9)
        end,
    },
    states_table = {
        {
            -- 0: below the ledge until it is met. Started again after the first chase, it skips its
            -- roar and the first chase; started again after the lift set off, it waits out of sight
            -- for the lift to carry the players up.
            __state_name__ = "STATE_SLEEPING",
            Update = function(params, actor, dt)
                -- The count of chases flown is kept where every state sees it (the main state's
                -- table): the chase state counts on from it.
                if actor:Check_Event(DRAGON_CHECKPOINT_LIFT) then
                    params.base.chases_flown = 2
                    actor:Set_Next_State(5)
                elseif actor:Check_Event(DRAGON_CHECKPOINT_CHASE2) then
                    params.base.chases_flown = 1
                elseif actor:Check_Event(DRAGON_REACHED) then
                    actor:Set_Next_State(params.base.chases_flown == 1 and 2 or 1)
                end
            end,
        },
        {
            -- 1: a roar that shakes the arena.
            __state_name__ = "STATE_INTRO",
            Init = function(params, actor)
                debug_log("entities.dragon: awake")
                actor:Shake_Screen(0.2, 1.5, 0.3)
                params.time = 0
            end,
            Update = Move_On_After(1.5, 2),
        },
        {
            -- 2: put at the start of its next chase.
            __state_name__ = "STATE_FLY_IN",
            Update = function(params, actor, dt)
                actor:Set_Next_State(3)
            end,
        },
        {
            -- 3: along its segment to the end; after the second chase it tells the level. The second
            -- chase it flies with its belly beam held.
            __state_name__ = "STATE_CHASE",
            Init = function(params, actor)
                params.pass = (params.pass or params.base.chases_flown or 0) + 1
                params.done = false
                debug_log(string.format("entities.dragon: chase %d", params.pass))
                if params.pass == 2 then
                    actor:Init_Attack(DRAGON_CHASE_BEAM)
                end
            end,
            Update = function(params, actor, dt)
                if params.done or not actor:Check_Event(DRAGON_SEGMENT_END) then
                    return
                end
                params.done = true
                if params.pass == 1 then
                    actor:Set_Next_State(4)
                else
                    actor:End_Attack(DRAGON_CHASE_BEAM, true)
                    actor:Send_Event(DRAGON_CHASE2_DONE)
                    actor:Set_Next_State(5)
                end
            end,
        },
        {
            -- 4: a pause between the chases.
            __state_name__ = "STATE_FLY_OFF",
            Init = function(params, actor)
                params.time = 0
            end,
            Update = Move_On_After(3.0, 2),
        },
        {
            -- 5: out of sight while the lift rises, until it stops.
            __state_name__ = "STATE_LIMBO",
            Update = Move_On_Event(DRAGON_PLATFORM_STOPPED, 6),
        },
        {
            -- 6: a moment without input before it rises.
            __state_name__ = "STATE_BATTLE_START",
            Init = function(params, actor)
                debug_log("entities.dragon: the battle begins")
                -- The arena shuts its gates until the boss is dead.
                actor:Send_Event(generate_minimd5("dragon_battle_begins"))
                params.time = 0
            end,
            Update = Move_On_After(1.0, 7),
        },
        {
            -- 7: rising beside the ledge.
            __state_name__ = "STATE_BATTLE_FLY_UP",
            Update = Move_On_Event(DRAGON_FLY_UP_DONE, 8),
        },
        {
            -- 8: its nodes lit one after the other, each until it has taken its blows.
            __state_name__ = "STATE_BATTLE_IDLE",
            Init = function(params, actor)
                params.node = 1
                debug_log("entities.dragon: node 1 lit")
                Dragon_Node(actor, 1, true)
            end,
            Update = function(params, actor, dt)
                if params.node < 3 and actor:Get_Health() <= (3 - params.node) * DRAGON_NODE_BLOWS then
                    Dragon_Node(actor, params.node, false)
                    params.node = params.node + 1
                    debug_log(string.format("entities.dragon: node %d lit", params.node))
                    Dragon_Node(actor, params.node, true)
                end
            end,
        },
        {
            -- 9: falling; its crash at the bottom shakes down the lift the players came up by (and its
            -- spine turns solid: any sooner, beside the ledge, it would stand between the players at
            -- the railing and the nodes, or shove them off), then it bursts along its spine.
            __state_name__ = "STATE_FALL",
            Init = function(params, actor)
                params.ended = false
            end,
            Update = function(params, actor, dt)
                if not params.ended and actor:Check_Event(DRAGON_FALL_DONE) then
                    params.ended = true
                    debug_log("entities.dragon: the lift breaks")
                    actor:Send_Event(DRAGON_BREAK_LIFT)
                    actor:Send_Event(DRAGON_END)
                end
                if actor:Check_Event(DRAGON_EXPLODED) then
                    actor:Set_Next_State(10)
                end
            end,
        },
        {
            -- 10: dead, and the level told so.
            __state_name__ = "STATE_DEATH",
            Init = function(params, actor)
                debug_log("entities.dragon: dead")
                actor:Send_Event(DRAGON_DEFEATED)
            end,
        },
    },
})
