// Lua_Game_Services: the running game's own services, reached through the game manager.
#include "Scripting/Bindings/Lua_Game_Services.h"

#include "Game/Camera/Camera_Offsets.h"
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
Audio_Tracker* Game_Audio_Tracker()
{
    Game_Manager* game = Game_Manager::Get();
    return game != nullptr ? game->Get_Audio_Tracker() : nullptr;
}

// Script sounds live in the game's tracker: they pause with the game, end with the level and stop
// after their duration. A handle is the tracker's slot plus one, so that 0 is "no sound"; without a
// game a sound plays untracked and its handle is 0.
class Game_Services : public Lua_Game_Services {
public:
    Entity_Manager* Get_Entity_Manager() override { return ::Get_Entity_Manager(); }
    Entity_Variables* Get_Entity_Variables() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr ? game->Get_Entity_Variables() : nullptr;
    }
    u32 Get_Current_Level_Id() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr && game->Get_Level_Manager() != nullptr ? game->Get_Current_Level_Id() : 0;
    }
    Game_Controls* Get_Controls() override { return Tessery_Controls::Instance(); }
    bool Is_Entity_Definition(u32 def_id) override
    {
        Entity_Def_Manager* definitions = Entity_Def_Manager::Instance();
        return definitions != nullptr && definitions->Has_Definition(def_id);
    }
    void Start_Camera_Shake(float strength, float seconds) override { ::Start_Camera_Shake(strength, seconds); }
    void Stop_Camera_Shake() override { ::Stop_Camera_Shake(); }
    s32 Play_Sound(s32 event_index, float duration) override
    {
        if (Audio_Tracker* tracker = Game_Audio_Tracker())
            return tracker->Play_Index(event_index, duration) + 1;
        Audio_Event::Play(event_index);
        return 0;
    }
    s32 Play_Sound_At(s32 event_index, const Vec3& position, float duration) override
    {
        if (Audio_Tracker* tracker = Game_Audio_Tracker())
            return tracker->Play_Index_3D(event_index, position, duration) + 1;
        Audio_Event::Play_3D(event_index, position);
        return 0;
    }
    void Set_Sound_Position(s32 handle, const Vec3& position) override
    {
        if (Audio_Tracker* tracker = Game_Audio_Tracker())
            tracker->Set_Position(handle - 1, position);
    }
    void Stop_Sound(s32 handle) override
    {
        if (Audio_Tracker* tracker = Game_Audio_Tracker())
            tracker->Stop(handle - 1);
    }
    void Play_Sound_Once_At(s32 event_index, const Vec3& position) override
    {
        Audio_Event::Play_3D(event_index, position);
    }
    bool Find_Deco_Node(u32 node_id, Vec3& position) override
    {
        Decoration_Manager* decorations = Get_Decoration_Manager();
        if (decorations == nullptr || !decorations->Exists(node_id))
            return false;
        decorations->Get_Location(position, node_id);
        return true;
    }
    Player_Manager* Get_Player_Manager() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr ? game->Get_Player_Manager() : nullptr;
    }
    Hud_Sink* Get_Hud_Overlay() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr ? game->Get_Hud_Overlay() : nullptr;
    }
    Score_Sink* Get_Arcade_Score() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr ? game->Get_Arcade_Score() : nullptr;
    }
    bool Is_Arcade() override
    {
        Game_Manager* game = Game_Manager::Get();
        return game != nullptr && game->Is_Arcade();
    }
    void Request_Transition(u32 level, u32 value, u32 type) override
    {
        if (Game_Manager* game = Game_Manager::Get())
            game->Request_Transition(level, value, type);
    }
};

} // namespace

void Set_Lua_Game_Services(Lua_Game_Services* services) { Current_Game_Context().m_lua_game_services = services; }

Lua_Game_Services& Get_Lua_Game_Services()
{
    // The adapter over the running game holds no state: one serves every context.
    static Game_Services game_services;
    Lua_Game_Services* services = Current_Game_Context().m_lua_game_services;
    return services != nullptr ? *services : game_services;
}
