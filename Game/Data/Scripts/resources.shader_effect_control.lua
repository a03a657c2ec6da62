-- The looks of the full-screen effects: the default configs, each level's haze and bloom, the
-- players' rim light per flow, and the timed effects that gameplay starts by name.

-- What applies when nothing else is chosen. Only what is nearly white blooms (the first
-- threshold), so ordinary colours stay as they are and bright lights glow into their surroundings.
set_param_table("default", bloom, {
    ds0_scale = 8.0, ds0_subtract = 0.95,
    ds1_scale = 1.0, ds1_subtract = 0.0,
    ds2_scale = 1.0, ds2_subtract = 0.0,
    ds3_scale = 1.0, ds3_subtract = 0.0,
    final_color_gamma = 1.0, final_color_scale = 1.0,
    us1_scale = 1.0, us2_scale = 0.8, us3_scale = 0.6, us4_scale = 0.4,
})
set_param_table("default", radial, {
    brightness_treshold = 0.0, final_intensity = 0.0,
    radial_amount = 0.0, circular_amount = 0.3,
    center_x = 0.5, center_y = 0.5,
})
set_param_table("default", color, {
    keep_color_r = 1.0, keep_color_g = 1.0, keep_color_b = 1.0, keep_color_range = 1.0,
    keep_effect_amount = 0.0, brightness = 1.0, saturation = 1.0,
})
set_param_table("default", camera, { camera_sway_amt = 0.0, camera_z_offset = 0.0, camera_shake = 0.0 })

-- Each level's haze: its bloom config, chosen by the level's extra name in the world topology.
-- The meadow glows softly in a warm haze, the quarry keeps a harder, dustier light.
set_param_table("meadow_haze", bloom, {
    ds0_scale = 20.0, ds0_subtract = 0.95,
    ds1_scale = 1.2, ds2_scale = 1.1, ds3_scale = 1.0,
    final_color_gamma = 1.0, final_color_scale = 1.2,
    us1_scale = 1.0, us2_scale = 0.9, us3_scale = 0.7, us4_scale = 0.5,
})
set_param_table("quarry_dust", bloom, {
    ds0_scale = 7.0, ds0_subtract = 0.96,
    ds1_scale = 1.0, ds2_scale = 0.9, ds3_scale = 0.8,
    final_color_gamma = 1.0, final_color_scale = 0.9,
    us1_scale = 1.0, us2_scale = 0.6, us3_scale = 0.4, us4_scale = 0.2,
})
-- The darker levels: the same near-white threshold (the player's lit body stays just under it, so
-- the figure keeps its crisp outline), a stronger gain and a wider spread, so that sparks, shots,
-- lights and eyes glow into the gloom around them while the backgrounds, far under the threshold,
-- keep their colours. The hollow's dusk: a warm, close glow.
set_param_table("hollow_dusk", bloom, {
    ds0_scale = 14.0, ds0_subtract = 0.95,
    ds1_scale = 1.1, ds2_scale = 1.0, ds3_scale = 0.9,
    final_color_gamma = 1.0, final_color_scale = 1.0,
    us1_scale = 1.0, us2_scale = 0.7, us3_scale = 0.5, us4_scale = 0.3,
})
-- The under-ways' caves and marsh: the darkest levels, where glows spread widest.
set_param_table("under_gloom", bloom, {
    ds0_scale = 18.0, ds0_subtract = 0.95,
    ds1_scale = 1.3, ds2_scale = 1.2, ds3_scale = 1.1,
    final_color_gamma = 1.0, final_color_scale = 1.25,
    us1_scale = 1.0, us2_scale = 0.9, us3_scale = 0.7, us4_scale = 0.5,
})
-- The heights: the hub's lantern-lit cave and the flying boss's smouldering sky, embers that glow
-- without the sky's bright band washing out.
set_param_table("heights_ember", bloom, {
    ds0_scale = 12.0, ds0_subtract = 0.95,
    ds1_scale = 1.2, ds2_scale = 1.1, ds3_scale = 1.0,
    final_color_gamma = 1.0, final_color_scale = 1.1,
    us1_scale = 1.0, us2_scale = 0.8, us3_scale = 0.6, us4_scale = 0.4,
})
-- The last arena's storm: the boss's beams, nodes and eye flare over the dark magenta sky.
set_param_table("chaos_storm", bloom, {
    ds0_scale = 16.0, ds0_subtract = 0.95,
    ds1_scale = 1.3, ds2_scale = 1.3, ds3_scale = 1.2,
    final_color_gamma = 1.0, final_color_scale = 1.3,
    us1_scale = 1.0, us2_scale = 0.9, us3_scale = 0.8, us4_scale = 0.6,
})
-- The objects cellar's damp vault: cold and dim, its few lights glowing close.
set_param_table("cellar_damp", bloom, {
    ds0_scale = 14.0, ds0_subtract = 0.95,
    ds1_scale = 1.2, ds2_scale = 1.1, ds3_scale = 1.0,
    final_color_gamma = 1.0, final_color_scale = 1.15,
    us1_scale = 1.0, us2_scale = 0.8, us3_scale = 0.6, us4_scale = 0.4,
})

-- The players' rim light per flow (the flow tint follows the same names).
set_param_table("neutral", rim, { amount = 0.0, start = 0.6, color_r = 1.0, color_g = 1.0, color_b = 1.0 })
set_param_table("light", rim, { amount = 0.6, start = 0.5, color_r = 1.0, color_g = 0.95, color_b = 0.8 })
set_param_table("dark", rim, { amount = 0.6, start = 0.5, color_r = 0.55, color_g = 0.45, color_b = 1.0 })

-- The pulse before a timed flow switch: the picture flares and the bloom swells, then both settle
-- back to the level's configs by the end. The entity manager starts it by id (0xD7F2A72D); the
-- name's suffix gives it that id.
effect_control_begin()
define_effect("flow_switch_pulse_2t0hhhg", {
    total_time = 0.6,
    priority = 2,
    tracks = {
        { type = color, params = {
            { param_id = brightness, cosine_interpolation = true,
              nodes = { { value = 1.35, time = 0.15 }, { value = 1.0, time = 0.45 } } },
        } },
        { type = bloom, params = {
            { param_id = final_color_scale, cosine_interpolation = true,
              nodes = { { value = 2.0, time = 0.2 } } },
        } },
        { type = camera, params = {
            { param_id = camera_sway_amt, nodes = { { value = 0.3, time = 0.1 }, { value = 0.0, time = 0.5 } } },
        } },
    },
})

-- The local player's special moves, started by name. The shield dims and greys the picture while
-- it catches; the beam pulls the picture towards the player (the radial blur's centre follows it);
-- the charged blow flares the bloom and sways the camera for a moment.
define_effect("player_bullet_shield", {
    total_time = 1.2,
    priority = 1,
    tracks = {
        { type = color, params = {
            { param_id = saturation, cosine_interpolation = true,
              nodes = { { value = 0.55, time = 0.2 }, { value = 0.55, time = 0.9 }, { value = 1.0, time = 1.2 } } },
            { param_id = brightness, cosine_interpolation = true,
              nodes = { { value = 0.85, time = 0.2 }, { value = 0.85, time = 0.9 }, { value = 1.0, time = 1.2 } } },
        } },
    },
})
define_effect("player_focus_beam", {
    total_time = 1.5,
    priority = 1,
    tracks = {
        { type = radial, params = {
            { param_id = radial_amount, cosine_interpolation = true,
              nodes = { { value = 0.35, time = 0.3 }, { value = 0.35, time = 1.2 }, { value = 0.0, time = 1.5 } } },
            { param_id = final_intensity, cosine_interpolation = true,
              nodes = { { value = 0.6, time = 0.3 }, { value = 0.6, time = 1.2 }, { value = 0.0, time = 1.5 } } },
        } },
    },
})
define_effect("player_charged_attack", {
    total_time = 0.5,
    priority = 1,
    tracks = {
        { type = bloom, params = {
            { param_id = final_color_scale, cosine_interpolation = true,
              nodes = { { value = 1.8, time = 0.1 }, { value = 1.0, time = 0.5 } } },
        } },
        { type = camera, params = {
            { param_id = camera_sway_amt, nodes = { { value = 0.2, time = 0.1 }, { value = 0.0, time = 0.5 } } },
        } },
    },
})
