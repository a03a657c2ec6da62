// Hud_Overlay: status to the "hud" movie and the tips' queue and timing.
#include "Game/Hud/Hud_Overlay.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Flash/Flash_Manager.h"
#include "Flash/Flash_Overlay.h"
#include "Game/Entities/Core/Level_Services.h"
#include "K_Olva/Vec3.h"
#include "Game/Hud/Hud_Counter.h"
#include "Game/Hud/Hud_Text.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Localization/Tag_DB.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Game/Overlay/Text_Color.h"
#include "Render/Font_Object.h"
#include "Scenery/Screen_Quad.h"
#include "System/Audio/Audio_Event.h"
#include "System/Localization/Localization_Ids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// The localisation tags of tips 0 to 68.
const char* const g_tip_tags[] = {
    "hint_collected_health_shard", "hint_collected_energy_shard", "hint_collected_health_pack",
    "hint_collected_health_upgrade", "hint_collected_energy_upgrade", "hint_low_health_with_health_pack",
    "hint_light_flow_gained", "hint_dark_flow_gained", "hint_checkpoint_reached", "hint_savepoint_reached",
    "hint_teleporter_reached", "hint_challenge_teleporter_reached", "hint_collected_boss_key_01",
    "hint_collected_boss_key_02", "hint_collected_boss_key_03", "hint_collected_boss_key_04",
    "hint_collected_boss_key_05", "hint_collected_meta", "hint_collected_coin", "hint_boss_key_required_01",
    "hint_boss_key_required_02", "hint_boss_key_required_03", "hint_boss_key_required_04",
    "hint_boss_key_required_05", "hint_checkpoint_activated", "hint_savepoint_hit", "hint_checkpoint",
    "hint_turrets", "hint_launchpad", "hint_hittable_switch", "hint_bomb_wall", "hint_bomb_floor",
    "hint_charge_wall", "hint_shrine_health", "hint_shrine_energy", "hint_stomp_switch",
    "hint_skill_required_launchpad", "hint_skill_required_charge_wall", "hint_skill_required_flow_button",
    "hint_skill_required_flow_button_light", "hint_skill_required_flow_button_dark",
    "hint_skill_required_bomb_wall", "hint_skill_required_teleporter", "hint_gate_closed_arcade",
    "hint_coop_resurrect", "hint_coop_resurrected", "hint_got_ability_melee_attack",
    "hint_got_ability_combo_attack", "hint_got_ability_ground_slide", "hint_got_ability_light_flow",
    "hint_got_ability_ground_stomp", "hint_got_ability_dark_flow", "hint_got_ability_charge_attack",
    "hint_got_ability_map_teleport", "hint_got_ability_power_dash", "hint_got_ability_super_punch",
    "hint_got_ability_bullet_absorb", "hint_got_ability_focus_beam", "hint_upgrade_health", "hint_upgrade_flow",
    "hint_health_upgrade_gained", "hint_energy_upgrade_gained", "hint_health_pack", "hint_uppercut", "hint_slide",
    "hint_stomp", "hint_multiplier", "hint_heartbreaker", "hint_map"};
// The tip number is the index into the table, so entries must keep their order; tips from this
// count up have no text.
constexpr u32 Tip_Tag_Count = sizeof g_tip_tags / sizeof g_tip_tags[0];

// The tips arcade play leaves out: the meta always, the others from the third level group on.
constexpr u32 Tip_Collected_Meta = 17, Tip_Collected_Coin = 18, Tip_Hittable_Switch = 29, Tip_Health_Pack = 62,
              Tip_Heartbreaker = 67;

} // namespace

// Starts the "hud" movie for one or two players, makes a counter for each and listens for
// pick-ups. Movie, tip box and event manager may each be absent, and later uses check for them.
Hud_Overlay::Hud_Overlay(bool coop) : m_coop(coop), m_players(coop ? 2 : 1)
{
    if (Flash_Manager* flash = Get_Flash_Manager())
        m_movie = flash->New_Overlay("hud", 0, false);
    if (m_movie)
        m_movie->Invoke("_root.initialize", "%d", m_players);
    Update_Player_Status();
    m_counters[0].Reset(new Hud_Counter("HUDCoin1", "HUDCoinText1"));
    if (m_coop)
        m_counters[1].Reset(new Hud_Counter("HUDCoin2", "HUDCoinText2"));
    Make_Tip_Box();
    // The HUD may be made where no gameplay events flow (tools, tests): it then hears no pick-ups.
    m_events = Get_Event_Manager();
    if (m_events)
        m_events->Add_Listener(&m_collectable_listener);
}

void Hud_Overlay::Make_Tip_Box()
{
    // The HUD may come before the menus' layer is there: it tries again at a later update.
    if (m_tip_box_made || !Hud_Text::Has_Layer())
        return;
    // Set before the lookups: once the layer exists, a box missing from the page is not looked for
    // again.
    m_tip_box_made = true;
    m_has_tip_box = Hud_Text::Copy_Box("InGame", "HUDTipText", m_tip_box);
    if (m_has_tip_box)
        Hud_Text::Create_Text(m_tip_text, Max_Tip_Chars);
    Menu_Layout_Box background;
    if (Hud_Text::Copy_Box("InGame", "HUDTipBG", background))
        Hud_Text::Create_Quad(m_tip_background, Tip_Background_Key, background, false, Menu_Quad_Render_Slot);
}

Hud_Overlay::~Hud_Overlay()
{
    // The listener is a member, so the event manager must let go of it before it is destroyed.
    if (m_events)
        m_events->Remove_Listener(&m_collectable_listener);
}

// Acts on the movie and the map markers only; counters and tips follow the hidden argument of
// Update.
void Hud_Overlay::Set_Visible(bool visible)
{
    m_visible = visible;
    if (m_movie)
        m_movie->Set_Display_Enabled(visible);
}

void Hud_Overlay::Level_Reset()
{
    if (m_movie)
        m_movie->Invoke("_root.levelReset", "");
    // The remembered status returns to its defaults, so the next reading that differs from them is
    // sent to the movie again.
    m_status[0] = m_status[1] = Status();
    // The objects that placed markers went with the level before.
    m_markers.clear();
}

// On false the outputs may be partly filled and must be ignored, as Update_Player_Status does.
bool Hud_Overlay::Read_Status(Status out[2], bool boss_keys[2]) const
{
    const Player_Manager* players = Level_Players(m_level);
    // The movie was set up for m_players, so a level with another number of players gives no
    // status.
    if (!players || int(players->Get_Player_Count()) != m_players)
        return false;
    for (int i = 0; i < m_players; ++i) {
        const Player_Actor* player = players->Get_Player(u32(i));
        if (!player)
            return false;
        Status& s = out[i];
        s.health = s32(player->Get_Health());
        s.health_max = s32(player->Get_Health_Max());
        const bool flow = player->Is_Flow_Available();
        // A flow of -1 tells the movie that the player has none available, as opposed to 0 for an
        // empty one.
        s.flow = flow ? player->Get_Flow() : -1.0f;
        s.flow_max = flow ? player->Get_Max_Flow() : -1.0f;
        s.flow_align = player->Get_Progress().m_flow_align;
        boss_keys[i] = false;
        // Any one of items 0 to 4 counts as holding a boss key.
        for (u32 k = 0; k < 5; ++k)
            boss_keys[i] = boss_keys[i] || player->Has_Item(k);
    }
    return true;
}

// Sends a player's status only when it differs from the last one sent. The keys are noted on each
// successful read, and Update passes them on.
void Hud_Overlay::Update_Player_Status()
{
    Status now[2];
    bool keys[2] = {};
    if (!Read_Status(now, keys))
        return;
    for (int i = 0; i < m_players; ++i) {
        if (now[i] == m_status[i])
            continue;
        if (m_movie)
            m_movie->Invoke("_root.changeStatus", "%d, %d, %d, %f, %f, %d", i, now[i].health, now[i].health_max,
                            double(now[i].flow), double(now[i].flow_max), now[i].flow_align);
        m_status[i] = now[i];
    }
    m_keys_known = true;
    m_keys[0] = keys[0];
    m_keys[1] = keys[1];
}

// Without a level the defaults of Game_Facts stand.
Hud_Overlay::Game_Facts Hud_Overlay::Read_Facts() const
{
    Game_Facts facts;
    if (!m_level)
        return facts;
    facts.arcade = m_level->arcade;
    facts.level_group = m_level->level_group;
    if (const Player_Manager* players = Level_Players(m_level))
        facts.local = players->Get_Local_Player_Index();
    return facts;
}

bool Hud_Overlay::Read_Coop(Coop_Player out[2]) const
{
    const Player_Manager* players = Level_Players(m_level);
    if (!m_coop || !players || players->Get_Player_Count() != 2)
        return false;
    for (u32 i = 0; i < 2; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (!player)
            return false;
        Coop_Player& p = out[i];
        p.alive = player->Is_Alive();
        p.resurrecting = player->Is_Doomed();
        p.seconds_left = player->Get_Doom_Timer();
        const JQZ_ORVO::Vec2 centre = player->Get_Center_Pos();
        // Without a game to project with, the screen position keeps its default.
        if (m_level->game) {
            const JQZ_ORVO::Vec2 uv = m_level->game->Project_To_Screen_UV(JQZ_ORVO::Vec3{centre.x, centre.y + 1.2f, 0.0f});
            // Clamping keeps a player outside the view at the nearest edge of the screen.
            p.screen = {std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)};
        }
    }
    return true;
}

void Hud_Overlay::Update_Coop_Status()
{
    Coop_Player p[2];
    if (!m_coop || !m_movie || !Read_Coop(p))
        return;
    // Limited to 1 so that it indexes p and 1 - local cannot wrap below zero.
    const u32 local = std::min(Read_Facts().local, 1u);
    const u32 other = 1 - local;
    // The survivor whose partner's resurrection runs is the rescuer.
    int rescuer = -1;
    // The other player is asked first, so if both qualify he counts as the rescuer.
    if (p[other].alive && p[other].resurrecting)
        rescuer = int(other);
    else if (p[local].alive && p[local].resurrecting)
        rescuer = int(local);
    if (rescuer < 0) {
        // No rescue runs: the movie gets only the other player's position, with -1 in place of the
        // local position and the seconds.
        m_movie->Invoke("_root.eventUpdateCoopStatus", "%d, %f, %f, %d, %f, %f, %d", 0, double(p[other].screen.x),
                        double(p[other].screen.y), 0, -1.0, -1.0, -1);
        return;
    }
    const float left = p[rescuer].seconds_left;
    // Whole seconds, rounded down: 4.7 is sent as 4. The upper limit keeps the conversion within
    // s32, and a time that is not above zero gives 0.
    const s32 seconds = left > 0.0f ? s32(std::min(left, 1.0e6f)) : 0;
    m_movie->Invoke("_root.eventUpdateCoopStatus", "%d, %f, %f, %d, %f, %f, %d", u32(rescuer) == local ? 1 : 0,
                    double(p[other].screen.x), double(p[other].screen.y), 1, double(p[local].screen.x),
                    double(p[local].screen.y), seconds);
}

void Hud_Overlay::On_Event(const Collectable_Player_Event* event)
{
    // Only the local player's pick-ups of kinds 0 to 5 reach the movie.
    if (!m_movie || event->m_player_index != Read_Facts().local || event->m_kind >= 6)
        return;
    m_movie->Invoke("_root.eventCollectableCollected", "%d, %d, %d", s32(event->m_kind), s32(event->m_count),
                    s32(event->m_total));
}

bool Hud_Overlay::Read_Counter_Input(Counter_Input& out) const
{
    const Player_Manager* players = Level_Players(m_level);
    if (!players)
        return false;
    out.story = m_level->story;
    out.cutscene = m_level->Is_Cutscene_Active();
    out.local = players->Get_Local_Player_Index();
    // The outputs hold two players, so further ones are not read.
    for (u32 i = 0; i < 2 && i < players->Get_Player_Count(); ++i)
        if (const Player_Actor* player = players->Get_Player(i)) {
            out.coins[i] = player->Get_Progress().m_coins;
            out.at_shrine[i] = player->Is_At_Upgrade_Shrine();
        }
    return true;
}

void Hud_Overlay::Update_Counters(float dt, bool hidden)
{
    Counter_Input in;
    // When nothing can be read the counters are still updated, as Hidden, which takes them off the
    // screen and keeps their envelopes running.
    const bool known = Read_Counter_Input(in);
    for (u32 i = 0; i < 2; ++i) {
        if (!m_counters[i])
            continue;
        // Each counter shows only on its own player's machine, in the story, between cutscenes and
        // boss fights; a player in a shrine sees what the upgrade would cost him.
        Hud_Counter::Mode mode = Hud_Counter::Hidden;
        if (known && !hidden && in.story && !in.cutscene && !m_boss_active && in.local == i)
            mode = in.at_shrine[i] ? Hud_Counter::Emphasised : Hud_Counter::On_Change;
        m_counters[i]->Update(mode, in.coins[i], dt);
    }
}

void Hud_Overlay::Update(float dt, bool hidden)
{
    // Cleared first and set again only by a successful status read, so the boss keys are never
    // sent from an earlier update's reading.
    m_keys_known = false;
    Update_Player_Status();
    Update_Coop_Status();
    if (m_movie && m_keys_known)
        m_movie->Invoke("_root.setBossKeyStatus", "%d, %d", m_keys[0] ? 1 : 0, m_keys[1] ? 1 : 0);
    Update_Counters(dt, hidden);
    Update_Markers(hidden);
    Update_Tips(dt, hidden);
}

// Zero means no picture: such a marker is kept and can be removed, but is never drawn.
u32 Hud_Overlay::Marker_Mesh_Key(u32 icon)
{
    // A lit lamp shows as a lantern aglow.
    constexpr u32 Hud_Marker_Lit_Lamp = 136;
    if (icon == Hud_Marker_Lit_Lamp)
        return JQZ_Core_Dec_2005::Generate_MiniMD5("HUD_LAMP");
    return 0;
}

s32 Hud_Overlay::Add_Map_Marker(u32 icon, float x, float y)
{
    Map_Marker marker;
    marker.shown.id = m_next_marker;
    marker.shown.icon = icon;
    marker.x = x;
    marker.y = y;
    // Ids are never reused while the HUD lives, so a stale id cannot remove a newer marker.
    m_next_marker = m_next_marker == INT32_MAX ? 0 : m_next_marker + 1;
    m_markers.push_back(std::move(marker));
    return m_markers.back().shown.id;
}

void Hud_Overlay::Clear_Map_Markers() { m_markers.clear(); }

void Hud_Overlay::Draw_Score(const Arcade_Score& score) { m_score_drawing.Draw(score); }

void Hud_Overlay::Remove_Map_Marker(s32 marker)
{
    for (auto it = m_markers.begin(); it != m_markers.end(); ++it)
        if (it->shown.id == marker) {
            // Erasing invalidates the iterator, so the search has to end here. An unknown id
            // changes nothing.
            m_markers.erase(it);
            return;
        }
}

bool Hud_Overlay::Project_Marker(float x, float y, JQZ_ORVO::Vec2& uv) const
{
    if (!m_level || !m_level->game)
        return false;
    uv = m_level->game->Project_To_Screen_UV(JQZ_ORVO::Vec3{x, y, 0.0f});
    // A point that the projection cannot place may come out infinite or not a number, which
    // clamping would not mend.
    return std::isfinite(uv.x) && std::isfinite(uv.y);
}

void Hud_Overlay::Update_Markers(bool hidden)
{
    for (Map_Marker& marker : m_markers) {
        Shown_Marker& shown = marker.shown;
        const u32 key = Marker_Mesh_Key(shown.icon);
        JQZ_ORVO::Vec2 uv;
        // The projection comes last, so uv is filled whenever drawn is true; nothing below reads
        // it otherwise.
        shown.drawn = key != 0 && !hidden && m_visible && Project_Marker(marker.x, marker.y, uv);
        if (shown.drawn) {
            // A marker out of the view waits at its edge, on the side where its object lies.
            uv.x = std::clamp(uv.x, 0.0f, 1.0f);
            uv.y = std::clamp(uv.y, 0.0f, 1.0f);
            // Turns screen coordinates from 0 to 1, y down, into layer coordinates with the centre
            // at zero and y up: (0.5, 0.5) becomes (0, 0) and (1, 0) becomes (1.78, 1).
            shown.at = {(uv.x * 2.0f - 1.0f) * (16.0f / 9.0f), 1.0f - uv.y * 2.0f};
        }
        // Tried once per marker as soon as the layer exists, even while the marker is hidden; a
        // failed attempt is not repeated.
        if (!marker.quad_tried && key != 0 && Hud_Text::Has_Layer()) {
            marker.quad_tried = true;
            Menu_Layout_Box box;
            // The box is centred on zero, since Place_Quad gives the marker its position later.
            box.left = box.bottom = -Marker_Half;
            box.right = box.top = Marker_Half;
            Hud_Text::Create_Quad(marker.quad, key, box, false, Menu_Quad_Render_Slot + 1);
        }
        if (!marker.quad)
            continue;
        marker.quad->Set_Alpha(shown.drawn ? 1.0f : 0.0f);
        if (shown.drawn)
            Hud_Text::Place_Quad(*marker.quad, shown.at.x, shown.at.y, 1.0f);
    }
}

// A null text hides the tip. Making the box here lets a HUD older than the menu layer gain its tip
// box later.
void Hud_Overlay::Draw_Tip(const char* text, float alpha)
{
    Make_Tip_Box();
    // Records that a tip was asked for, even when there is no text object to show it.
    m_tip_drawn = text != nullptr;
    if (m_tip_background)
        m_tip_background->Set_Alpha(text ? alpha : 0.0f);
    if (!m_tip_text)
        return;
    if (!text) {
        m_tip_text->Set_Visible(false);
        return;
    }
    const Text_Color& c = Text_Color::Default;
    const float colour[4] = {c.r, c.g, c.b, c.a * alpha};
    m_tip_text->Set_Visible(true);
    Layout_Text_In_Box(*m_tip_text, m_tip_box, text, colour, nullptr, 0.0f, true, 1.0f, nullptr, nullptr);
}

// Empties the queue but keeps the record of given tips, so those do not come back through
// Show_Tip.
void Hud_Overlay::Clear_Tips()
{
    m_tip_count = 0;
    m_tip_time = 0.0f;
}

bool Hud_Overlay::Was_Tip_Given(u32 tip, u32 player) const
{
    // Two 64-bit words per player hold tips 0 to 127: tip 70 is bit 6 of word 1.
    return player < 2 && tip < 128 && (m_given_tips[player][tip / 64] >> (tip % 64) & 1u) != 0;
}

// Gives each tip at most once to each player. Player 0xFF stands for the local one.
void Hud_Overlay::Show_Tip(u32 tip, u32 player)
{
    if (tip == tip_never || tip >= 128)
        return;
    const Game_Facts facts = Read_Facts();
    if (player == 0xFF)
        player = facts.local;
    if (player >= 2 || Was_Tip_Given(tip, player))
        return;
    // Marked before queueing, so a tip that the queue then turns away still counts as given. The
    // one must be 64 bits wide because the shift goes up to 63.
    m_given_tips[player][tip / 64] |= JQZ_ORVO::u64(1) << (tip % 64);
    // The partner's tips are his machine's to show.
    if (player == facts.local)
        Queue_Tip_Id(tip);
}

void Hud_Overlay::Queue_Tip_Id(u32 tip)
{
    if (tip == tip_never)
        return;
    // Counts each request that gets here, even one dropped further down; the fourth and later ones
    // end here.
    if (tip == tip_shown_three_times && ++m_tip_44_shown > 3)
        return;
    const Game_Facts facts = Read_Facts();
    if (facts.arcade) {
        // Arcade runs hold no metas, and from the third group on the player knows the basics.
        if (tip == Tip_Collected_Meta)
            return;
        if (facts.level_group >= 2 && (tip == Tip_Collected_Coin || tip == Tip_Hittable_Switch ||
                                       tip == Tip_Health_Pack || tip == Tip_Heartbreaker))
            return;
    }
    if (tip >= Tip_Tag_Count)
        return;
    // A negative id means that the tag has no string, and the tip is dropped.
    const s32 id = Localization_Ids::Find_String_Id(g_tip_tags[tip]);
    if (id >= 0)
        Queue_Tip_Text_Id(u32(id));
}

void Hud_Overlay::Queue_Tip(const char* text)
{
    if (!text)
        return;
    if (m_tip_count >= Max_Tips) {
        JQZ_LOG_ERROR("Failed to display tip, too many tips at the same time.");
        return;
    }
    // Compares the texts, including the one now showing at index 0, so two tip numbers with the
    // same wording queue once.
    for (int i = 0; i < m_tip_count; ++i)
        if (m_tips[i] == text) {
            JQZ_LOG("Tip '%s' already in queue, skipping.", text);
            return;
        }
    // Only a tip that goes straight to the front sounds here; a waiting one sounds when
    // Update_Tips moves it up.
    if (m_tip_count == 0)
        Audio_Event::Play(Tip_Audio_Event);
    m_tips[m_tip_count++] = text;
}

void Hud_Overlay::Queue_Tip_Text_Id(u32 text_id) { Queue_Tip(L10n::Tag_DB::Get_Text(text_id, true)); }

void Hud_Overlay::Set_Boss_Status(bool active, float health, float health_max, u32 name_text_id)
{
    // Set before the movie is checked, because the counters hide during a boss fight with or
    // without a movie.
    m_boss_active = active;
    if (!m_movie)
        return;
    // 50 of 200 gives 25; a maximum of zero gives 0 instead of a division by zero.
    const float percent = health_max > 0.0f ? health / health_max * 100.0f : 0.0f;
    const char* name = L10n::Tag_DB::Get_Text(name_text_id, true);
    // The finite check and the clamp keep the conversion to s32 defined for any health values.
    m_movie->Invoke("_root.changeBossStatus", "%d, %d, %s", active ? 1 : 0,
                    std::isfinite(percent) ? s32(std::clamp(percent, -1.0e9f, 1.0e9f)) : 0, name ? name : "");
}

// Shows the tip at the front of the queue: fade in, hold, fade out, then the next. While hidden
// its time stands still, so it carries on where it was.
void Hud_Overlay::Update_Tips(float dt, bool hidden)
{
    if (hidden) {
        m_tip_alpha = 0.0f;
        Draw_Tip(nullptr, 0.0f);
        return;
    }
    if (m_tip_count == 0) {
        m_tip_alpha = 0.0f;
        m_tip_time = 0.0f;
        m_tip_fast = false;
        Draw_Tip(nullptr, 0.0f);
        return;
    }
    float& t = m_tip_time;
    // 0.075 seconds for each char of the text, from 0.8 to 4 seconds: 20 give 1.5, up to 10 give
    // 0.8, and 54 or more give 4.
    float hold = std::clamp(0.075f * float(m_tips[0].size()), 0.8f, 4.0f);
    float fade = 0.4f;
    if (m_tip_count > 1) {
        // A tip waiting behind shortens the one showing.
        if (!m_tip_fast) {
            m_tip_fast = true;
            // Carries a fade-out under way over to the fast timing at the same brightness. With a
            // hold of 1.5, t = 2.1 is halfway through the slow fade-out and becomes 0.2 * 0.5 +
            // 1.0 = 1.1, halfway through the fast one. A tip still holding at 1.2 or later goes to
            // 1.0, where the fast fade-out begins.
            if (t >= hold + 0.4f)
                t = (t - hold - 0.4f) * 0.5f + 1.0f;
            else if (t >= 1.2f)
                t = 1.0f;
        }
        fade = 0.2f;
        hold = 0.8f;
    } else if (m_tip_fast) {
        // The last tip of a queue still fades in fast. At 0.2 it is fully shown, which in the slow
        // timing is 0.4, so switching there causes no jump.
        if (t >= 0.2f) {
            m_tip_fast = false;
            t = 0.4f;
        } else {
            fade = 0.2f;
        }
    }
    // With the fast timing this is 0.4 + 0.8 = 1.2 seconds; a lone tip of 20 chars takes 0.8 + 1.5
    // = 2.3.
    const float total = 2.0f * fade + hold;
    if (t < total) {
        const float n = t / total;
        const float fade_in = fade / total;
        const float f = (total - fade) / total;
        float g = 1.0f;
        if (n < fade_in)
            g = n / fade_in;
        else if (n > f)
            g = 1.0f - (n - f) / (1.0f - f);
        // The sine softens the linear ramp: in the fast timing t = 0.1 gives g = 0.5 and an alpha
        // of about 0.71.
        m_tip_alpha = std::sin(g * std::numbers::pi_v<float> / 2.0f);
        Draw_Tip(m_tips[0].c_str(), m_tip_alpha);
        // Advanced after drawing, so a new tip is first drawn at t = 0 with no alpha.
        t += dt;
    }
    if (t >= total) {
        // Moves the waiting tips up by one. Time left over is dropped, while m_tip_fast stays set
        // so that the next tip fades in fast.
        for (int i = 1; i < m_tip_count; ++i)
            m_tips[i - 1] = std::move(m_tips[i]);
        --m_tip_count;
        t = 0.0f;
        if (m_tip_count > 0)
            Audio_Event::Play(Tip_Audio_Event);
    }
}
