// Boot_Sequence: each state waits on the loads of the one before it.
#include "Menu/Screens/Front/Boot_Sequence.h"

#include "Audio/Audio_System.h"
#include "Core/Log.h"
#include "Debug/Debug_Console.h"
#include "Debug/Ingame_Profiler_Overlay.h"
#include "Localization/Tag_DB.h"
#include "Scripting/Scripting.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"
#include "System/Audio/Audio_Event.h"
#include "System/Game_Resources.h"
#include "System/Localization/Game_Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Localization/Resource_Set_Language_Source.h"
#include "System/Master_Stream_Container.h"
#include "Views/View_Manager.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The game-wide set the game's resource script (game resource 1) declares.
constexpr u32 Game_Resource_Script = 1;

bool Loaded(const Ref_Ptr<Resource_Set>& set) { return !set || !set->Is_Loading(); }

// The debug console draws with the font mesh of the master stream's generated-mesh table, and
// opens with its key from here on.
// The profiler draws its bars with a mesh of the same table.
bool Start_Debug_Console(Owner_Ptr<Ingame_Profiler_Overlay>& profiler_overlay)
{
    Debug_Console* console = Debug_Console::Instance();
    Master_Stream_Container* streams = Master_Stream_Container::Instance();
    if (!console || !streams)
        return false;
    Ref_Ptr<Stream> stream;
    streams->Get_Stream(stream, 0);
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    const s32 table = database ? database->Get_Genmesh_Index() : -1;
    if (table < 0)
        return false;
    console->Create_Renderer(stream->Get_Streamer(), static_cast<u32>(table));
    console->Set_Enabled(true);
    profiler_overlay.Reset(new Ingame_Profiler_Overlay(stream->Get_Streamer(), static_cast<u32>(table)));
    return true;
}

} // namespace

Boot_Sequence::Boot_Sequence() = default;

Boot_Sequence::~Boot_Sequence()
{
    // The console outlives the game; its renderer holds blocks of the master stream, which closes
    // after the menus.
    if (m_console_started)
        if (auto* console = dynamic_cast<Debug_Console_Impl*>(Debug_Console::Instance())) {
            console->Set_Enabled(false);
            console->Set_Shown(false);
            console->Set_Renderer(Owner_Ptr<Debug_Console_Renderer>());
        }
    m_profiler_overlay.Reset();
    if (m_formatter_installed)
        L10n::Tag_DB::Set_Formatter(nullptr);
}

bool Boot_Sequence::Update()
{
    switch (m_state) {
    case Waiting_For_Stream: {
        const Master_Stream_Container* streams = Master_Stream_Container::Instance();
        if (streams && streams->Get_Stream_Count() > 0 &&
            streams->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready) {
            m_console_started = Start_Debug_Console(m_profiler_overlay);
            m_initial_set = Create_Initial_Resource_Set();
            m_state = Loading_Initial_Data;
        }
        break;
    }
    case Loading_Initial_Data:
        if (Loaded(m_initial_set)) {
            JQZ_LOG("## Initial data loaded");
            L10n::Tag_DB::Set_Table_Size(static_cast<u32>(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
            // The database holds the one reference on the resolver.
            L10n::Tag_DB::Set_Formatter(new Game_Tag_DB);
            m_formatter_installed = true;
            Resource_Set_Language_Source texts(m_initial_set);
            Languages::Load_Language_Texts(texts);
            Languages::Select_System_Language();
            m_state = Requesting_Global_Data;
        }
        break;
    case Requesting_Global_Data: {
        m_global_set = Create_Global_Resource_Set();
        m_script_set = Create_Game_Script_Resource_Set(Get_Game_Resource(Game_Resource_Script));
        Ref_Ptr<Stream> stream;
        if (Master_Stream_Container* streams = Master_Stream_Container::Instance())
            streams->Get_Stream(stream, 0);
        if (Scripting* scripting = Scripting::Instance(); scripting && stream)
            scripting->Request_Scripts_Of(stream.Get());
        m_state = Loading_Global_Data;
        break;
    }
    case Loading_Global_Data: {
        Scripting* scripting = Scripting::Instance();
        if (Loaded(m_global_set) && Loaded(m_script_set) && !(scripting && scripting->Has_Pending_Loads())) {
            if (scripting)
                scripting->Update();
            JQZ_LOG("## Global data loaded");
            // The screen effects' shaders came with the initial set; the effect script is read now.
            if (View_Manager* views = Get_View_Manager(); views && m_initial_set)
                views->Create_Screen_Effects(*m_initial_set);
            if (JQZ_PLAT_Audio_Oct_2004::Audio_System* audio = JQZ_PLAT_Audio_Oct_2004::Audio_System::Instance())
                audio->Load_Event_File("tessery.fev", true);
            m_state = Loading_Sound_Events;
        }
        break;
    }
    case Loading_Sound_Events: {
        JQZ_PLAT_Audio_Oct_2004::Audio_System* audio = JQZ_PLAT_Audio_Oct_2004::Audio_System::Instance();
        if (!audio || !audio->Is_Loading()) {
            // The title screen builds the game's event table on its first entry; until the menu
            // screens exist the game starts straight after boot, so boot builds it.
            Audio_Event::Init_Event_Table();
            m_state = Done;
        }
        break;
    }
    case Done:
        break;
    }
    return m_state == Done;
}
