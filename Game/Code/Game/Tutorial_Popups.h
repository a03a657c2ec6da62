// Tutorial and story popups: one boxed text at a time over the game, read and confirmed by every
// player taking part; pages, typed-out story text, narration and the quit question.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Audio/Audio_Event_Control.h"
#include "Containers/Ref_Counted.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Game/Overlay/Menu_Text_Modifiers.h"
#include "Scenery/Screen_Quad.h"

#include <vector>

class Audio_Category_Fader;
class Game_Controller;

/// One popup kind's row.
struct Tutorial_Popup_Row {
    /// Title string id.
    JQZ_ORVO::s32 title;
    /// Body string id of the first page; page p shows body + p.
    JQZ_ORVO::s32 body;
    /// Page count.
    JQZ_ORVO::s32 pages;
    /// Material name of the icon.
    const char* icon;
    /// 0 tutorial hint, 1 skill hint, 2 story page.
    JQZ_ORVO::s32 kind;
    /// Game audio event spoken on the first page (page p: narration + p), or -1.
    JQZ_ORVO::s32 narration;
};

/// Popup ids run from 0 to Tutorial_Popup_Count - 1 (the script's HUD_tutorial values).
constexpr JQZ_ORVO::s32 Tutorial_Popup_Count = 34;
/// The row of popup id (0 to 33).
const Tutorial_Popup_Row& Get_Tutorial_Popup_Row(JQZ_ORVO::s32 id);

/// The status lines a popup shows below its pages: this player waits for the other, the other
/// player still reads, and the quit question.
inline constexpr JQZ_ORVO::s32 Popup_Text_Waiting_For_Other = 713;
inline constexpr JQZ_ORVO::s32 Popup_Text_Partner_Reads = 508;
inline constexpr JQZ_ORVO::s32 Popup_Text_Quit_Question = 516;

/// What the popups reach outside themselves; tests replace the defaults.
struct Tutorial_Popup_Services {
    /// Plays a game audio event (default: Audio_Event::Play).
    void (*play_sound)(JQZ_ORVO::s32 index);
    /// Told when a page starts (true) or stops (false) narration event index (null: nobody).
    void (*narration_observer)(JQZ_ORVO::s32 index, bool started);
    /// Asks the running game to quit (default: Game_Manager::Request_Quit).
    void (*request_quit)();
    /// This machine's player index, 0 or 1 (default: the running game's player manager's).
    JQZ_ORVO::s32 (*local_player_index)();
};
/// The services the game runs with.
Tutorial_Popup_Services Default_Tutorial_Popup_Services();

/// Non-blank characters of a UTF-8 text counted as 16-bit characters: every unit but 0, tab,
/// line feed, blank and the ideographic space U+3000. Bytes that are no UTF-8 count one each.
JQZ_ORVO::s32 Count_Visible_Characters(const char* text);

/// One player's view of the shown popup.
class Tutorial_Popup_Page {
public:
    enum State : JQZ_ORVO::s32 { Reading = 0, Waiting = 1, Quit_Question = 2, Fading_Out = 3, Closed = 4 };

    /// Starts page 0; done pages (the other player caused the popup) start waiting.
    Tutorial_Popup_Page(JQZ_ORVO::s32 id, bool is_local, bool done, const Tutorial_Popup_Services& services);
    ~Tutorial_Popup_Page();
    Tutorial_Popup_Page(const Tutorial_Popup_Page&) = delete;
    Tutorial_Popup_Page& operator=(const Tutorial_Popup_Page&) = delete;

    /// One step with this player's input frame (null: nothing pressed) and the other page's state.
    void Update(float dt, Game_Controller* frame, JQZ_ORVO::s32 other_state);

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    float Get_Alpha() const { return m_alpha; }
    float Get_Shown_Time() const { return m_shown_time; }
    float Get_Reveal_Time() const { return m_reveal_time; }
    float Get_Reveal_Duration() const { return m_reveal_duration; }
    JQZ_ORVO::s32 Get_Page_Index() const { return m_page_index; }
    JQZ_ORVO::s32 Get_Body() const { return m_body; }
    JQZ_ORVO::s32 Get_Visible_Characters() const { return m_visible_characters; }
    bool Is_Local() const { return m_is_local; }
    bool Is_Done() const { return m_done; }
    /// Characters the typewriter shows: (reveal time / reveal duration) x visible characters.
    float Get_Revealed_Characters() const;

private:
    void Start_Page();
    void Play(JQZ_ORVO::s32 sound) const;

    JQZ_ORVO::s32 m_state;
    std::vector<JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control> m_narration; // one per page of the popup
    float m_alpha = 0.0f;
    float m_shown_time = 0.0f;
    float m_reveal_time = 0.0f;
    float m_reveal_duration = 0.0f;
    JQZ_ORVO::s32 m_page_index = 0;
    JQZ_ORVO::s32 m_id;
    JQZ_ORVO::s32 m_body = -1;
    JQZ_ORVO::s32 m_visible_characters = 0;
    bool m_is_local;
    bool m_done;
    bool m_narration_pending = true;
    Tutorial_Popup_Services m_services;
};

/// The shown popup's icon: a slow swell and a pulse for story pages.
class Tutorial_Popup_Icon {
public:
    Tutorial_Popup_Icon(JQZ_ORVO::s32 id, float centre_x, float centre_y);
    /// One step at the page's alpha a; the quad (when there is one) follows.
    void Update(float dt, float a);
    /// The icon's picture, placed and faded by Update.
    void Set_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> quad) { m_quad = static_cast<JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>&&>(quad); }
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Quad() const { return m_quad.Get(); }
    float Get_Scale() const { return m_scale; }
    float Get_Alpha() const { return m_alpha; }
    float Get_Centre_X() const { return m_centre_x; }
    float Get_Centre_Y() const { return m_centre_y; }
    JQZ_ORVO::s32 Get_Id() const { return m_id; }

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_quad;
    float m_centre_x;
    float m_centre_y;
    float m_time = 0.0f;
    float m_scale = 0.87f;
    float m_alpha = 0.0f;
    JQZ_ORVO::s32 m_id;
};

/// What the shown popup draws this step, for the local player's page.
struct Tutorial_Popup_View {
    /// Layout of the popup ("IngameTutorialPopup", "IngameStoryPopupSinglePage" or "...MultiPage").
    const char* layout = nullptr;
    /// Title string id drawn into "Title", or -1.
    JQZ_ORVO::s32 title = -1;
    /// Message string id, or -1 for none.
    JQZ_ORVO::s32 message = -1;
    /// Box of the message: "Message" or "MessageStatus".
    const char* message_box = nullptr;
    /// The message goes through the typewriter.
    bool typewriter = false;
    /// Characters the typewriter shows.
    float revealed_characters = 0.0f;
    /// Button help prompts (Button_Help_Bits: bits 0 to 31, 32 to 63); both 0: no help.
    JQZ_ORVO::u32 help_low = 0;
    JQZ_ORVO::u32 help_high = 0;
    /// The page's alpha.
    float alpha = 0.0f;
    /// Background alpha per kind.
    float background_alpha[3] = {0.0f, 0.0f, 0.0f};
};

/// The popups of one level. Main thread, in the gameplay frame.
class Tutorial_Popups {
public:
    /// Popups show only when enabled (story mode); fader may be null.
    Tutorial_Popups(Audio_Category_Fader* fader, bool enabled,
                    const Tutorial_Popup_Services& services = Default_Tutorial_Popup_Services());
    virtual ~Tutorial_Popups();
    /// Shows popup id for player (0 or 1), or for everybody (negative). Refused with a logged
    /// error while one is shown; ignored when not enabled or id is no popup.
    virtual void Show(JQZ_ORVO::s32 id, JQZ_ORVO::s32 player);
    /// One step: the pages read their players' frames (second null: a game of one player);
    /// returns true while a popup is shown.
    virtual bool Update(float dt, JQZ_ORVO::s32 local_player, Game_Controller* first, Game_Controller* second);

    /// True while a popup is shown.
    bool Is_Shown() const { return m_pages[0].Get() != nullptr; }
    /// Page 0 or 1 of the shown popup (null when none).
    const Tutorial_Popup_Page* Get_Page(JQZ_ORVO::s32 index) const { return m_pages[index & 1].Get(); }
    /// The icon of the last popup (null before the first and after it closed).
    const Tutorial_Popup_Icon* Get_Icon() const { return m_icon.Get(); }
    /// What the last update drew.
    const Tutorial_Popup_View& Get_View() const { return m_view; }
    /// The kind of the last popup shown (3 before the first).
    JQZ_ORVO::s32 Get_Kind() const { return m_kind; }
    /// The background quad of kind (0 to 2), or null without the menu layer.
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Background(JQZ_ORVO::s32 kind) const { return m_backgrounds[kind].Get(); }
    /// The text nodes of title, message and help (null without the menu layer).
    const Menu_Font_Cache* Get_Font_Cache() const { return m_font_cache.Get(); }

private:
    bool Message_Step(const Tutorial_Popup_Page& page);
    void Draw();
    void Draw_Text(const char* box_name, const char* text, float alpha, JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier);

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_backgrounds[3];
    JQZ_ORVO::Owner_Ptr<Menu_Font_Cache> m_font_cache;
    JQZ_ORVO::Ref_Ptr<Typewriter_Modifier> m_typewriter;
    JQZ_ORVO::Owner_Ptr<Tutorial_Popup_Icon> m_icon;
    JQZ_ORVO::Owner_Ptr<Tutorial_Popup_Page> m_pages[2];
    JQZ_ORVO::s32 m_kind = 3;
    JQZ_ORVO::s32 m_id = -1;
    const char* m_layout = nullptr;
    bool m_enabled;
    Audio_Category_Fader* m_fader;
    Tutorial_Popup_Services m_services;
    Tutorial_Popup_View m_view;
};

/// Creates the popups of a level.
Tutorial_Popups* Create_Tutorial_Popups(Audio_Category_Fader* fader, bool enabled);
