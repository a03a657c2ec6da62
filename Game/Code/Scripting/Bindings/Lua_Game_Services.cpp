// Lua_Game_Services: the services of a level and of the game that runs it.
#include "Scripting/Bindings/Lua_Game_Services.h"

#include "Game/Camera/Camera_Offsets.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Arcade_Score.h"
#include "System/Audio/Audio_Event.h"
#include "System/Audio/Audio_Tracker.h"
#include "System/Game_Context.h"
#include "System/Input/Tessery_Controls.h"

using namespace JQZ_ORVO;

namespace {

// The game's tracker, while a game runs.
Audio_Tracker* Game_Audio_Tracker(Game_Manager* game) { return game != nullptr ? game->Get_Audio_Tracker() : nullptr; }

} // namespace

// The game is asked for through the level on every call and is not kept, so no stale pointer to an
// ended game is held here.
Game_Manager* Level_Game_Services::Game() const { return Game_Of(Level()); }

Entity_Manager* Level_Game_Services::Get_Entity_Manager() { return Level_Entities(Level()); }

Event_Manager* Level_Game_Services::Get_Event_Manager() { return Level_Events(Level()); }

Entity_Variables* Level_Game_Services::Get_Entity_Variables()
{
    // A running game has the last word, even if its answer is null; the level's own variables
    // serve only when no game runs it.
    if (Game_Manager* game = Game())
        return game->Get_Entity_Variables();
    return Level() != nullptr ? Level()->variables : nullptr;
}

u32 Level_Game_Services::Get_Current_Level_Id()
{
    // The level manager is checked before the id is asked for. 0 stands for a game without one and
    // also for no level at all.
    if (Game_Manager* game = Game())
        return game->Get_Level_Manager() != nullptr ? game->Get_Current_Level_Id() : 0;
    return Level() != nullptr ? Level()->level_id : 0;
}

Game_Controls* Level_Game_Services::Get_Controls() { return Tessery_Controls::Instance(); }

bool Level_Game_Services::Is_Entity_Definition(u32 def_id)
{
    Entity_Def_Manager* definitions = Level_Entity_Defs(Level());
    return definitions != nullptr && definitions->Has_Definition(def_id);
}

// The leading :: picks the free function. Without it the name would find this member again and
// recurse without end; the same holds for Stop_Camera_Shake.
void Level_Game_Services::Start_Camera_Shake(float strength, float seconds) { ::Start_Camera_Shake(strength, seconds); }

void Level_Game_Services::Stop_Camera_Shake() { ::Stop_Camera_Shake(); }

// Script sounds live in the game's tracker: they pause with the game, end with the level and stop
// after their duration. A handle is the tracker's slot plus one, so that 0 is "no sound"; without a
// game a sound plays untracked and its handle is 0.
s32 Level_Game_Services::Play_Sound(s32 event_index, float duration)
{
    // Slot 4 is handed out as handle 5, and Stop_Sound(5) goes back to slot 4.
    if (Audio_Tracker* tracker = Game_Audio_Tracker(Game()))
        return tracker->Play_Index(event_index, duration) + 1;
    // Nothing tracks the sound on this path, so duration has no effect.
    Audio_Event::Play(event_index);
    return 0;
}

s32 Level_Game_Services::Play_Sound_At(s32 event_index, const Vec3& position, float duration)
{
    if (Audio_Tracker* tracker = Game_Audio_Tracker(Game()))
        return tracker->Play_Index_3D(event_index, position, duration) + 1;
    Audio_Event::Play_3D(event_index, position);
    return 0;
}

void Level_Game_Services::Set_Sound_Position(s32 handle, const Vec3& position)
{
    // Undoes the plus one of the play methods. Handle 0 reaches the tracker as slot -1.
    if (Audio_Tracker* tracker = Game_Audio_Tracker(Game()))
        tracker->Set_Position(handle - 1, position);
}

void Level_Game_Services::Stop_Sound(s32 handle)
{
    if (Audio_Tracker* tracker = Game_Audio_Tracker(Game()))
        tracker->Stop(handle - 1);
}

void Level_Game_Services::Play_Sound_Once_At(s32 event_index, const Vec3& position)
{
    // Goes past the tracker even while a game runs, so Stop_Sound and Set_Sound_Position cannot
    // reach this sound.
    Audio_Event::Play_3D(event_index, position);
}

bool Level_Game_Services::Find_Deco_Node(u32 node_id, Vec3& position)
{
    Decoration_Manager* decorations = Level_Decorations(Level());
    // Existence is tested before the location is read. On false, position keeps what the caller
    // put in it.
    if (decorations == nullptr || !decorations->Exists(node_id))
        return false;
    decorations->Get_Location(position, node_id);
    return true;
}

Player_Manager* Level_Game_Services::Get_Player_Manager()
{
    Game_Manager* game = Game();
    return game != nullptr ? game->Get_Player_Manager() : nullptr;
}

Hud_Sink* Level_Game_Services::Get_Hud_Overlay()
{
    Game_Manager* game = Game();
    // Unlike the players and the scores, the HUD has a fallback to the level's own when no game
    // runs.
    return game != nullptr ? game->Get_Hud_Overlay() : Level_Hud(Level());
}

Score_Sink* Level_Game_Services::Get_Arcade_Score()
{
    Game_Manager* game = Game();
    return game != nullptr ? game->Get_Arcade_Score() : nullptr;
}

bool Level_Game_Services::Is_Arcade()
{
    Game_Manager* game = Game();
    return game != nullptr && game->Is_Arcade();
}

void Level_Game_Services::Request_Transition(u32 level, u32 value, u32 type)
{
    if (Game_Manager* game = Game())
        game->Request_Transition(level, value, type);
}

// Only the pointer is stored, so the installed object must outlive every Script_Services made
// while it is set.
void Set_Lua_Game_Services(Lua_Game_Services* services) { Current_Game_Context().m_lua_game_services = services; }

// By default m_services points at m_own inside this same object, which is why copying is deleted:
// a copy would point into the original.
Script_Services::Script_Services(Level_Services* level) : m_own(level), m_services(&m_own)
{
    // The choice is made once, here: installing or removing services later does not change a
    // Script_Services that already exists.
    if (Lua_Game_Services* installed = Current_Game_Context().m_lua_game_services)
        m_services = installed;
}
