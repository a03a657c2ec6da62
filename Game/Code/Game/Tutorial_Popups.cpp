// Tutorial popups: the popup table, the pages' reading state machine and what the shown one draws.
#include "Game/Tutorial_Popups.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Core/MiniMD5.h"
#include "K_Olva/Mtx44.h"
#include "Localization/Tag_DB.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Game/Overlay/Text_Color.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Audio/Audio_Category_Fader.h"
#include "System/Audio/Audio_Event.h"
#include "System/Input/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

// The row's index is the popup id. Page bodies have consecutive text ids and narration clips
// follow the same step: tutorial_hint_story1 shows bodies 275 and 276 under title 277 with clips
// 16 and 17, so the next row starts at 278 and 18. The fifth value is the kind, which also indexes
// g_backgrounds; a last value of -1 means no narration.
const Tutorial_Popup_Row g_rows[Tutorial_Popup_Count] = {
    {246, 245, 1, "tutorial_hint_popup_melee", 1, -1},
    {248, 247, 1, "tutorial_hint_popup_slide", 1, -1},
    {242, 241, 1, "tutorial_hint_popup_light", 1, -1},
    {256, 255, 1, "tutorial_hint_popup_stomp", 1, -1},
    {220, 219, 1, "tutorial_hint_popup_dark", 1, -1},
    {258, 257, 1, "tutorial_hint_popup_teleport", 1, -1},
    {214, 213, 1, "tutorial_hint_popup_charged", 1, -1},
    {240, 239, 1, "tutorial_hint_popup_launch", 1, -1},
    {250, 249, 1, "tutorial_hint_popup_special1", 1, -1},
    {252, 251, 1, "tutorial_hint_popup_special2", 1, -1},
    {254, 253, 1, "tutorial_hint_popup_special3", 1, -1},
    {228, 221, 1, "tutorial_hint_popup_flashback", 0, -1},
    {223, 222, 1, "tutorial_hint_popup_flashback2", 0, -1},
    {238, 235, 1, "tutorial_hint_popup_health", 0, -1},
    {232, 229, 1, "tutorial_hint_popup_flow", 0, -1},
    {234, 233, 1, "tutorial_hint_popup_guidetrail", 0, -1},
    {237, 236, 1, "tutorial_hint_popup_healthcrystal", 0, -1},
    {231, 230, 1, "tutorial_hint_popup_flowcrystal", 0, -1},
    {218, 217, 1, "tutorial_hint_popup_coop_sp", 0, -1},
    {216, 215, 1, "tutorial_hint_popup_coop_mp", 0, -1},
    {210, 209, 1, "tutorial_hint_popup_bosskey", 0, -1},
    {212, 211, 1, "tutorial_hint_popup_bullet", 0, -1},
    {244, 243, 1, "tutorial_hint_popup_map", 0, -1},
    {277, 275, 2, "tutorial_hint_story1", 2, 16},
    {280, 278, 2, "tutorial_hint_story2", 2, 18},
    {283, 281, 2, "tutorial_hint_story3", 2, 20},
    {286, 284, 2, "tutorial_hint_story4", 2, 22},
    {289, 287, 2, "tutorial_hint_story5", 2, 24},
    {291, 290, 1, "tutorial_hint_story6", 2, 26},
    {293, 292, 1, "tutorial_hint_story7", 2, 27},
    {295, 294, 1, "tutorial_hint_story8", 2, 28},
    {297, 296, 1, "tutorial_hint_story9", 2, 29},
    {225, 224, 1, "tutorial_hint_popup_flashback_end", 2, 31},
    {227, 226, 1, "tutorial_hint_popup_flashback_start", 2, 30},
};

// Game audio events and control actions the popups use.
constexpr s32 Sound_Next_Item = 0;
constexpr s32 Sound_Button_Select = 1;
constexpr s32 Sound_Button_Back = 2;
constexpr s32 Sound_Popup_Story = 103;
constexpr s32 Sound_Popup_Hint = 104;
constexpr u32 Action_Yes = 18;
constexpr u32 Action_No = 19;
constexpr u32 Action_Continue = 22;
constexpr u32 Action_Quit_Game = 50;

// Larger than any reveal duration a popup text reaches, so a reveal clock set to it counts the
// page as fully shown.
constexpr float Text_At_Once = 999999.0f;
// Seconds after the popup opens during which a press to continue is ignored, so a button already
// in use in play does not dismiss it unread.
constexpr float Read_Delay = 0.8f;

// A missing controller reads as not pressed, so a page without one keeps its clocks running and
// waits.
bool Pressed(Game_Controller* frame, u32 action) { return frame && frame->Was_Pressed(action); }

void Default_Play_Sound(s32 index) { Audio_Event::Play(index); }
void Default_Request_Quit()
{
    if (Game_Manager* game = Game_Manager::Get())
        game->Request_Quit();
}
// This machine's player by the running game's player manager: 1 on the client of an online game.
s32 Default_Local_Player()
{
    Game_Manager* game = Game_Manager::Get();
    const Player_Manager* players = game != nullptr ? game->Get_Player_Manager() : nullptr;
    const u32 local = players != nullptr ? players->Get_Local_Player_Index() : 0;
    // An index outside the player range falls back to the first player, because Show compares the
    // result with 0 and 1 only.
    return local < Player_Manager::max_players ? s32(local) : 0;
}

// Next UTF-16 length of one UTF-8 sequence at p; code receives the character (or the lone byte).
s32 Decode(const unsigned char*& p, u32& code)
{
    // Reads at least one byte and moves p past what it read, so a caller that stops at the zero
    // byte always gets to the end. Example: E3 80 80 starts with 3, becomes 0xC0 and then 0x3000,
    // one UTF-16 unit.
    const unsigned char b = *p;
    s32 extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The chain above gives F8 to FF two following bytes, since they also pass the 0xE0 test; they
    // start no UTF-8 sequence and count as a lone byte.
    if (b >= 0xF8)
        extra = 0;
    u32 value = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    for (s32 i = 1; i <= extra; ++i) {
        // A broken sequence yields its first byte alone, and decoding resumes at the next one. The
        // terminating zero fails this test too, so a text cut off inside a sequence is not read
        // past its end.
        if ((p[i] & 0xC0) != 0x80) {
            code = b;
            ++p;
            return 1;
        }
        value = value << 6 | (p[i] & 0x3F);
    }
    p += 1 + extra;
    code = value;
    // Characters above 0xFFFF need a surrogate pair in UTF-16 and so count as two.
    return value > 0xFFFF ? 2 : 1;
}

} // namespace

// Out-of-range ids are clamped to the first or last row, so the reference is valid for any id;
// Show does its own range check and rejects such ids.
const Tutorial_Popup_Row& Get_Tutorial_Popup_Row(s32 id) { return g_rows[std::clamp(id, 0, Tutorial_Popup_Count - 1)]; }

// The null entry is the narration observer, which the pages test before each call.
Tutorial_Popup_Services Default_Tutorial_Popup_Services()
{
    return {Default_Play_Sound, nullptr, Default_Request_Quit, Default_Local_Player};
}

// Counts UTF-16 units other than tab, line feed, space and the ideographic space 0x3000: "A b"
// gives 2. Null gives 0.
s32 Count_Visible_Characters(const char* text)
{
    if (!text)
        return 0;
    s32 count = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        u32 code = 0;
        const s32 units = Decode(p, code);
        if (code != 9 && code != 10 && code != 32 && code != 0x3000)
            count += units;
    }
    return count;
}

// --- Tutorial_Popup_Page ---

Tutorial_Popup_Page::Tutorial_Popup_Page(s32 id, bool is_local, bool done, const Tutorial_Popup_Services& services)
    : m_state(done ? Waiting : Reading), m_id(id), m_is_local(is_local), m_done(done), m_services(services)
{
    // Must come before the reveal clock is used, since it sets the body, the character count and
    // the duration of the first page.
    Start_Page();
    // Only kind 2 types its text out; the other kinds start fully revealed, so their first
    // accepted press already continues.
    if (Get_Tutorial_Popup_Row(id).kind != 2)
        m_reveal_time = Text_At_Once;
}

Tutorial_Popup_Page::~Tutorial_Popup_Page() = default;

// Loads the texts of m_page_index but leaves the reveal clock alone; Update sets it to zero before
// it calls this for a later page.
void Tutorial_Popup_Page::Start_Page()
{
    const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(m_id);
    // The clamp keeps the body on the row's last page when the index has run past it.
    m_body = row.body + std::clamp(m_page_index, 0, row.pages - 1);
    m_visible_characters = Count_Visible_Characters(L10n::Tag_DB::Get_Text(u32(m_body), true));
    // The duration comes from language 7 whatever language is shown, so the moment a press turns
    // the page does not depend on the displayed language. At about 11 characters a second, 110
    // characters take 10 seconds.
    m_reveal_duration = float(Count_Visible_Characters(L10n::Tag_DB::Get_Text_In_Language(7, u32(m_body), true))) *
                        0.09090909f;
}

void Tutorial_Popup_Page::Play(s32 sound) const
{
    // Both players' pages are stepped here, so only the local one may sound; otherwise the
    // partner's presses would be heard too.
    if (m_is_local && m_services.play_sound)
        m_services.play_sound(sound);
}

float Tutorial_Popup_Page::Get_Revealed_Characters() const
{
    // An empty reference text gives a duration of 0; the whole text is shown then and the division
    // is avoided.
    if (m_reveal_duration <= 0.0f)
        return float(m_visible_characters);
    // Scales the progress to the shown language: halfway through the duration, a text of 80
    // characters has 40 revealed. The result exceeds the count once the clock passes the duration.
    return m_reveal_time / m_reveal_duration * float(m_visible_characters);
}

// Steps one player's page: Reading leads to Waiting, or straight to Fading_Out when the other page
// is Closed, and then to Closed. Waiting can branch to Quit_Question and back. other_state is the
// partner page's state; a lone player's caller passes Closed.
void Tutorial_Popup_Page::Update(float dt, Game_Controller* frame, s32 other_state)
{
    const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(m_id);
    // Narration starts on the first update rather than in the constructor, and the flag is cleared
    // first so that this happens once.
    if (m_narration_pending) {
        m_narration_pending = false;
        if (m_is_local) {
            // Makes one control per page even without narration, so a page index is also an index
            // into m_narration. The list stays empty on a page that is not local.
            for (s32 p = 0; p < row.pages; ++p)
                m_narration.push_back(row.narration < 0 ? Audio_Event_Control() : Audio_Event::Get_Control(row.narration + p));
            // Relies on the row having at least one page, as every row of the table does.
            m_narration[0].Start();
            if (row.narration >= 0 && m_services.narration_observer)
                m_services.narration_observer(row.narration, true);
        }
    }
    // Two clocks: the shown time runs on across pages and serves the read delay, while the reveal
    // time restarts with each page.
    m_shown_time += dt;
    m_reveal_time += dt;
    // Fades in over 0.3 seconds and out over 0.15. The state is the one before this step's switch,
    // so a fade out begins on the update after the change.
    const float rate = m_state == Fading_Out || m_state == Closed ? -6.6666665f : 3.3333333f;
    m_alpha = std::clamp(m_alpha + dt * rate, 0.0f, 1.0f);

    switch (m_state) {
    case Reading:
        if (m_shown_time >= Read_Delay && Pressed(frame, Action_Continue)) {
            // A press during the reveal only completes the text; it takes another press to turn
            // the page.
            if (m_reveal_time >= m_reveal_duration) {
                Play(Sound_Button_Select);
                // The size test matters for the page index; the clip of the page being left is
                // stopped before the next one starts.
                if (m_is_local && m_page_index < s32(m_narration.size())) {
                    m_narration[size_t(m_page_index)].Stop();
                    if (row.narration >= 0 && m_services.narration_observer)
                        m_services.narration_observer(row.narration + m_page_index, false);
                }
                // After the last page the index equals the page count, and the test below takes
                // that as finished.
                ++m_page_index;
                if (m_page_index < row.pages) {
                    // Without this the new page would inherit the old clock and appear partly or
                    // wholly revealed.
                    m_reveal_time = 0.0f;
                    Start_Page();
                    if (m_is_local && m_page_index < s32(m_narration.size())) {
                        m_narration[size_t(m_page_index)].Start();
                        if (row.narration >= 0 && m_services.narration_observer)
                            m_services.narration_observer(row.narration + m_page_index, true);
                    }
                }
            } else {
                Play(Sound_Next_Item);
                m_reveal_time = Text_At_Once;
            }
            // A lone player fades out at once. With a partner the page goes through Waiting, even
            // if the partner already waits, and the pair is released together from there.
            if (m_page_index >= row.pages)
                m_state = other_state == Closed ? Fading_Out : Waiting;
        }
        break;
    case Waiting:
        // A partner who is reading or answering the quit question holds this page. The release is
        // tested before the quit button, so a press in that same step is dropped.
        if (other_state == Waiting || other_state == Fading_Out || other_state == Closed) {
            m_state = Fading_Out;
        } else if (Pressed(frame, Action_Quit_Game)) {
            Play(Sound_Button_Select);
            m_state = Quit_Question;
        }
        break;
    case Quit_Question:
        if (Pressed(frame, Action_Yes)) {
            Play(Sound_Button_Select);
            // Only the local page asks for the quit, but the state changes for either player,
            // which lets the other page leave Waiting.
            if (m_is_local && m_services.request_quit)
                m_services.request_quit();
            m_state = Closed;
        } else if (Pressed(frame, Action_No)) {
            Play(Sound_Button_Back);
            m_state = Waiting;
        }
        break;
    case Fading_Out:
        // The alpha was lowered and clamped to 0 above, so the page closes in the same update in
        // which it becomes invisible.
        if (m_alpha <= 0.0f)
            m_state = Closed;
        break;
    default:
        break;
    }
}

// --- Tutorial_Popup_Icon ---

Tutorial_Popup_Icon::Tutorial_Popup_Icon(s32 id, float centre_x, float centre_y)
    : m_centre_x(centre_x), m_centre_y(centre_y), m_id(id)
{
}

// a is the popup's alpha, or 0 while the icon is hidden. The clock runs on while hidden, so the
// animation does not start over when the icon returns.
void Tutorial_Popup_Icon::Update(float dt, float a)
{
    m_time += dt;
    if (a > 0.0f) {
        if (Get_Tutorial_Popup_Row(m_id).kind == 2) {
            // The target size grows from 0.87 to 1.02 over 20 seconds; at 10 seconds it is 0.945.
            // Each call closes nine tenths of the remaining gap.
            const float target = 0.87f + 0.15f * std::clamp(m_time * 0.05f, 0.0f, 1.0f);
            m_scale += (target - m_scale) * 0.9f;
            // Fades in over the first second, then swings between 0.88 and 1.12 times a, one swing
            // taking about 6.3 seconds.
            m_alpha = std::max(0.0f, std::clamp(m_time, 0.0f, 1.0f) + 0.12f * std::sin(m_time)) * a;
        } else {
            m_scale = 1.0f;
        }
    }
    // Overrides the alpha for a hidden icon of any kind and for the kinds that do not pulse.
    if (a <= 0.0f || Get_Tutorial_Popup_Row(m_id).kind != 2)
        m_alpha = a;
    // The quad is absent when the layout has no icon box or the popups have no level to draw in.
    if (m_quad) {
        JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
        // Scales x and y only, then places the centre; this works because Show builds the quad
        // around the origin.
        m.m[0] = m.m[5] = m_scale;
        m.m[12] = m_centre_x;
        m.m[13] = m_centre_y;
        m_quad->Set_Transform(m);
        m_quad->Set_Alpha(m_alpha);
    }
}

// --- Tutorial_Popups ---

namespace {

/// The popups draw in the first menu layer, over the game and under the menus.
constexpr s32 Popup_View = 6;
constexpr u32 Background_Render_Slot = 7;
constexpr u32 Icon_Render_Slot = 8;
/// The menus' font, as the initial set numbers it.
constexpr u32 Popup_Font_Resource = 4;
constexpr s32 Popup_Font_Index = 4;

struct Background_Row {
    const char* layout;
    const char* material;
};
// Indexed by a popup's kind. Stories of several pages also take their background box from the
// single-page layout, although their texts use the multi-page one.
const Background_Row g_backgrounds[3] = {
    {"IngameTutorialPopup", "TUTORIAL_MSG_BACKGROUND"},
    {"IngameTutorialPopup", "TUTORIAL_SKILL_MSG_BACKGROUND"},
    {"IngameStoryPopupSinglePage", "STORY_MSG_BACKGROUND"},
};

JQZ_Ombrelite_Jul_2007::Level* Popup_Level()
{
    Menu_Layers* layers = Get_Menu_Layers();
    return layers ? layers->Get_Layer_Level(Popup_View) : nullptr;
}

} // namespace

Tutorial_Popups::Tutorial_Popups(Audio_Category_Fader* fader, bool enabled, const Tutorial_Popup_Services& services)
    : m_enabled(enabled), m_fader(fader), m_services(services)
{
    JQZ_Ombrelite_Jul_2007::Level* level = Popup_Level();
    // Without a level the font cache stays empty and Draw returns at once, but the pages still run
    // and can be read and closed.
    if (level == nullptr)
        return;
    m_font_cache.Reset(new Menu_Font_Cache(level));
    m_typewriter = Create_Typewriter_Modifier();
    for (u32 kind = 0; kind < 3; ++kind) {
        const Menu_Layout_Box* box = Find_Menu_Layout_Box(g_backgrounds[kind].layout, "Background");
        if (box == nullptr) {
            JQZ_LOG_ERROR("Tutorial popups: no layout box \"Background\" on page \"%s\"", g_backgrounds[kind].layout);
            // The entry stays empty and the other kinds are still built; Draw tests each quad
            // before it uses it.
            continue;
        }
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Level_Quad(m_backgrounds[kind], level, JQZ_Core_Dec_2005::Generate_MiniMD5(g_backgrounds[kind].material),
                          corner0, corner1, 0.0f, Background_Render_Slot);
    }
}

Tutorial_Popups::~Tutorial_Popups()
{
    m_icon.Reset();
    m_font_cache.Reset();
    for (JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& quad : m_backgrounds)
        quad.Reset();
}

// The box is looked up in m_layout, which Show sets, and the font cache must exist, which Draw has
// checked. A missing box or an empty text draws nothing.
void Tutorial_Popups::Draw_Text(const char* box_name, const char* text, float alpha,
                                JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier)
{
    const Menu_Layout_Box* box = Find_Menu_Layout_Box(m_layout, box_name);
    if (box == nullptr || text == nullptr || *text == 0)
        return;
    JQZ_Ombrelite_Jul_2007::Font_Object* node =
        m_font_cache->Get_Text_Object(u32(std::strlen(text)), 0, 0, Popup_Font_Resource, Popup_Font_Index);
    if (node == nullptr)
        return;
    const float colour[4] = {Text_Color::Default.r, Text_Color::Default.g, Text_Color::Default.b, alpha};
    Layout_Text_In_Box(*node, *box, text, colour, modifier, 0.0f, true, 1.0f, nullptr, nullptr);
}

void Tutorial_Popups::Draw()
{
    if (!m_font_cache)
        return;
    if (!Is_Shown()) {
        // Drops the text objects and hides the backgrounds, which stay allocated for the next
        // popup.
        m_font_cache->Clear();
        for (JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& quad : m_backgrounds)
            if (quad)
                quad->Set_Alpha(0.0f);
        return;
    }
    const float a = m_view.alpha;
    m_font_cache->Begin_Frame();
    // A negative id means that the view has no such text.
    if (m_view.title >= 0)
        Draw_Text("Title", L10n::Tag_DB::Get_Text(u32(m_view.title), true), a, nullptr);
    if (m_view.message >= 0) {
        // The position must be set before the text is laid out, since the modifier is handed over
        // with it.
        m_typewriter->Set_Position(m_view.revealed_characters);
        Draw_Text(m_view.message_box, L10n::Tag_DB::Get_Text(u32(m_view.message), true), a,
                  m_view.typewriter ? m_typewriter.Get() : nullptr);
    }
    if (m_view.help_low != 0 || m_view.help_high != 0) {
        char help[512] = "";
        Button_Prompt::Build_Text({help, sizeof(help)}, m_view.help_low, m_view.help_high);
        Draw_Text("ButtonHelp", help, a, nullptr);
    }
    m_font_cache->Trim_Unused();
    // All three are set each time, so a background left visible by a popup of another kind is
    // hidden again.
    for (s32 kind = 0; kind < 3; ++kind)
        if (m_backgrounds[kind])
            m_backgrounds[kind]->Set_Alpha(m_view.background_alpha[kind]);
}

// player names the only reader: 0 leaves the second page done from the start, 1 the first, and any
// other value makes both players read.
void Tutorial_Popups::Show(s32 id, s32 player)
{
    // A popup on screen is kept and the new request is dropped, not queued.
    if (Is_Shown()) {
        JQZ_LOG_ERROR("Duplicate activation of a tutorial box, scripting bug!");
        return;
    }
    if (!m_enabled)
        return;
    if (id < 0 || id >= Tutorial_Popup_Count) {
        JQZ_LOG_ERROR("No tutorial popup %d.", static_cast<int>(id));
        return;
    }
    // Decides which of the two pages plays sounds and narration on this machine; without the
    // service it is the first.
    const s32 local = m_services.local_player_index ? m_services.local_player_index() : 0;
    m_pages[0].Reset(new Tutorial_Popup_Page(id, local == 0, player == 1, m_services));
    m_pages[1].Reset(new Tutorial_Popup_Page(id, local == 1, player == 0, m_services));
    const Tutorial_Popup_Row& row = g_rows[id];
    m_id = id;
    m_kind = row.kind;
    JQZ_LOG("Tutorial popup %d shown (%s)", static_cast<int>(id), row.icon);
    if (row.kind != 2) {
        // Played here directly, once per popup, and not through the pages.
        if (m_services.play_sound)
            m_services.play_sound(Sound_Popup_Hint);
        m_layout = "IngameTutorialPopup";
    } else {
        if (m_services.play_sound)
            m_services.play_sound(Sound_Popup_Story);
        m_layout = row.pages > 1 ? "IngameStoryPopupMultiPage" : "IngameStoryPopupSinglePage";
    }
    const Menu_Layout_Box* icon_box = Find_Menu_Layout_Box(m_layout, "Icon");
    // Without an icon box the icon object is still made, centred at 0, but gets no quad.
    const float cx = icon_box ? (icon_box->left + icon_box->right) / 2 : 0.0f;
    const float cy = icon_box ? (icon_box->top + icon_box->bottom) / 2 : 0.0f;
    m_icon.Reset(new Tutorial_Popup_Icon(id, cx, cy));
    // The font cache exists only if the constructor found a level, so it also stands for having
    // somewhere to build the quad.
    if (icon_box && m_font_cache) {
        // Built around the origin: the icon's transform places and scales it.
        const float w = (icon_box->right - icon_box->left) / 2, h = (icon_box->top - icon_box->bottom) / 2;
        const float corner0[2] = {-w, h};
        const float corner1[2] = {w, -h};
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> quad;
        Create_Level_Quad(quad, Popup_Level(), JQZ_Core_Dec_2005::Generate_MiniMD5(row.icon), corner0, corner1, 0.0f,
                          Icon_Render_Slot);
        m_icon->Set_Quad(static_cast<JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>&&>(quad));
    }
    // Narrated popups use a different fader preset from silent ones.
    if (m_fader)
        m_fader->Set_Preset(row.narration >= 0 ? 3 : 2);
}

// Fills the view's message for the page's state and returns whether the icon shows. It is hidden
// behind the status texts and shown while reading and during the reader's fade out.
bool Tutorial_Popups::Message_Step(const Tutorial_Popup_Page& page)
{
    const s32 state = page.Get_State();
    const bool done = page.Is_Done();
    if (state == Tutorial_Popup_Page::Reading && !done) {
        m_view.message = page.Get_Body();
        m_view.message_box = "Message";
        m_view.typewriter = true;
        m_view.revealed_characters = page.Get_Revealed_Characters();
        return true;
    }
    if (state == Tutorial_Popup_Page::Waiting && !done) {
        m_view.message = Popup_Text_Waiting_For_Other;
        m_view.message_box = "MessageStatus";
        m_view.typewriter = true;
        // Sets the full count, so the status text appears whole although it goes through the
        // typewriter.
        m_view.revealed_characters =
            float(Count_Visible_Characters(L10n::Tag_DB::Get_Text(u32(Popup_Text_Waiting_For_Other), true)));
        return false;
    }
    if ((state == Tutorial_Popup_Page::Waiting || state == Tutorial_Popup_Page::Reading) && done) {
        m_view.message = Popup_Text_Partner_Reads;
        m_view.message_box = "MessageStatus";
        return false;
    }
    if (state == Tutorial_Popup_Page::Quit_Question) {
        m_view.message = Popup_Text_Quit_Question;
        m_view.message_box = "MessageStatus";
        return false;
    }
    // Fading or closed pages get no message, so only the background and, for a reader, the icon
    // fade out.
    return !done;
}

bool Tutorial_Popups::Update(float dt, s32 local_player, Game_Controller* first, Game_Controller* second)
{
    if (Is_Shown()) {
        bool finished;
        if (!second) {
            // Closed as the partner's state means nobody is waited for; the second page is not
            // stepped at all.
            m_pages[0]->Update(dt, first, Tutorial_Popup_Page::Closed);
            finished = m_pages[0]->Get_State() == Tutorial_Popup_Page::Closed;
        } else {
            // The first page sees the partner's state from the previous update, the second sees
            // the first's new one. When both wait, the first starts to fade and the second follows
            // in the same update.
            m_pages[0]->Update(dt, first, m_pages[1]->Get_State());
            m_pages[1]->Update(dt, second, m_pages[0]->Get_State());
            finished = m_pages[0]->Get_State() == Tutorial_Popup_Page::Closed &&
                       m_pages[1]->Get_State() == Tutorial_Popup_Page::Closed;
        }
        // With two players the popup lasts until both pages are closed. Is_Shown is asked again
        // below, after the pages are gone.
        if (finished) {
            JQZ_LOG("Tutorial popup %d closed", static_cast<int>(m_id));
            m_pages[0].Reset();
            m_pages[1].Reset();
        }
    }
    // Starts from defaults on each update, so no text, help or background alpha carries over from
    // an earlier state.
    m_view = Tutorial_Popup_View();
    if (!Is_Shown()) {
        m_icon.Reset();
        // Draw must still run here, as it is what clears the last texts and backgrounds.
        Draw();
        return false;
    }
    // Any value but 1 shows the first page.
    const Tutorial_Popup_Page& page = *m_pages[local_player == 1 ? 1 : 0];
    const Tutorial_Popup_Row& row = g_rows[m_id];
    const float a = page.Get_Alpha();
    m_view.layout = m_layout;
    m_view.alpha = a;
    if (page.Get_State() == Tutorial_Popup_Page::Reading && !page.Is_Done())
        m_view.title = row.title;
    const bool icon_shown = Message_Step(page);
    switch (page.Get_State()) {
    // The prompt appears as the read delay ends, when presses begin to count.
    case Tutorial_Popup_Page::Reading:
        if (page.Get_Shown_Time() > Read_Delay)
            m_view.help_low = Help_Low(Help_Continue);
        break;
    case Tutorial_Popup_Page::Waiting:
        m_view.help_low = Help_Low(Help_Quit_Game);
        break;
    case Tutorial_Popup_Page::Quit_Question:
        m_view.help_high = Help_High(Help_Yes | Help_No);
        break;
    default:
        break;
    }
    m_view.background_alpha[m_kind] = a;
    // A hidden icon is still updated, with 0, so that its quad becomes invisible.
    if (m_icon)
        m_icon->Update(dt, icon_shown ? a : 0.0f);
    Draw();
    return true;
}

// The caller owns the returned object.
Tutorial_Popups* Create_Tutorial_Popups(Audio_Category_Fader* fader, bool enabled)
{
    return new Tutorial_Popups(fader, enabled);
}
