// Game save data: the snapshot is what a restart after death and the save file both see.
#include "Game/Game_Save_Data.h"

#include "Core/Log.h"
#include "Game/Deterministic_Variables.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/World/World_Topology.h"
#include "Network/Network.h"
#include "System/Entity_Variables.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Copies level state between the live entity variables and players on one side and the current
// save data on the other. Gather_Serializer_Data stores the entities into the variables table,
// then puts that table and the players' progress into the save data; Extract_Serializer_Data goes
// the opposite way. Save_Checkpoint_Data records the location first and, on the network host,
// gathers and then copies the save data into the level-start snapshot, whose image may go to a
// save slot. A pass over the table is opened with Begin_Save or Begin_Load and closed with End.
u32 Current_Level(Game_Manager& game)
{
    return game.Get_Level_Manager() ? game.Get_Level_Manager()->Get_Level_Id() : 0;
}

} // namespace

// Looks at the entity variables alone, so a true result says nothing about the progress or
// checkpoint fields. A refused record is logged but left as it was, so the caller has to drop it.
bool Is_Save_Game_Data_Usable(Save_Game_Data& data)
{
    const Entity_Variables& variables = data.Get_Entity_Variables().Get();
    if (!variables.Is_Valid_Image()) {
        JQZ_LOG_ERROR("Save game data: entity variables hold %u keys in state %u, or keys out of order, refused",
                      variables.Get_Count(), static_cast<u32>(variables.Get_State()));
        return false;
    }
    return true;
}

namespace {

// The save keeps the record as bytes; the player reads it field by field.
Player_Progress To_Progress(const Player_Progression& record)
{
    Player_Progress bytes;
    std::memcpy(bytes.m_bytes, &record, sizeof(bytes.m_bytes));
    return bytes;
}

Player_Progression From_Progress(const Player_Progress& bytes)
{
    Player_Progression record;
    std::memcpy(&record, bytes.m_bytes, sizeof(record));
    return record;
}

// Both copies take their length from the destination, so a size change in just one of the types
// would make one of them read past its source.
static_assert(sizeof(Player_Progress) == sizeof(Player_Progression), "the saved and the player's record match");

} // namespace

void Gather_Serializer_Data(Game_Manager& game)
{
    JQZ_LOG("Game_Manager::Gather_Serializer_Data");
    World_Topology* topology = game.Get_World_Topology();
    // A co-op room leaves before the table is opened, so the save data keeps what it held. A
    // missing topology counts as no room.
    if (topology != nullptr && topology->Get_Coop_Room_Index(Current_Level(game)) >= 0)
        return;
    Entity_Variables* variables = game.Get_Entity_Variables();
    if (variables == nullptr)
        return;
    variables->Begin_Save();
    if (Entity_Manager* entities = game.Get_Entity_Manager())
        entities->Store_Entity_States(variables, Current_Level(game), false, game.Get_Deterministic_Variables());
    variables->End();
    Ref_Ptr<Save_Game_Data> current;
    game.Get_Save_Game(current);
    if (const Player_Manager* players = game.Get_Player_Manager()) {
        if (const Player_Actor* first = players->Get_Player(0))
            current->Get_Player_Progress_1().Set(To_Progress(first->Get_Progress()));
        // Outside co-op the second record is not written and keeps its old contents.
        if (const Player_Actor* second = game.Is_Coop_Game() ? players->Get_Player(1) : nullptr)
            current->Get_Player_Progress_2().Set(To_Progress(second->Get_Progress()));
    }
    current->Get_Entity_Variables().Set(*variables);
}

void Extract_Serializer_Data(Game_Manager& game)
{
    JQZ_LOG("Game_Manager::Extract_Serializer_Data");
    Entity_Variables* variables = game.Get_Entity_Variables();
    if (variables == nullptr)
        return;
    const u32 type = game.Get_Transition().m_type;
    Player_Manager* players = game.Get_Player_Manager();
    // These two entries skip the save data: the players' progress is not loaded and the table
    // keeps its contents, which the load pass below still hands to the entities.
    if (type != Transition_Type::enter_challenge && type != Transition_Type::arcade_start) {
        Ref_Ptr<Save_Game_Data> current;
        game.Get_Save_Game(current);
        if (players != nullptr) {
            if (Player_Actor* first = players->Get_Player(0))
                first->Load_Progress(From_Progress(current->Get_Player_Progress_1().Get()));
            if (Player_Actor* second = game.Is_Coop_Game() ? players->Get_Player(1) : nullptr)
                second->Load_Progress(From_Progress(current->Get_Player_Progress_2().Get()));
        }
        *variables = current->Get_Entity_Variables().Get();
        // The record's images were checked when read; its pass state is not this store's.
        variables->End();
    }
    // Comes after Load_Progress, so that loading cannot overwrite what these calls set.
    if (players != nullptr && (type == Transition_Type::last_checkpoint || type == Transition_Type::death_restart)) {
        players->Heal_All_Players();
        players->Reset_Level_Counters();
    }
    variables->Begin_Load();
    if (Entity_Manager* entities = game.Get_Entity_Manager())
        entities->Load_Entity_States(variables, Current_Level(game));
    variables->End();
}

void Save_Checkpoint_Data(Game_Manager& game, u32 checkpoint_id, bool save_to_disk)
{
    Ref_Ptr<Save_Game_Data> current;
    game.Get_Save_Game(current);
    const u32 level = Current_Level(game);
    if (checkpoint_id == 0)
        JQZ_LOG_WARNING("Last checkpoint was reset.");
    // Set before the gather and the image copy below, so the snapshot carries the new checkpoint
    // too. A reset still stores the current level, with checkpoint 0.
    current->Get_Last_Checkpoint().Set(Saved_Location{{level, checkpoint_id}});

    const bool to_disk = save_to_disk && game.Is_Story();
    Save* save = Save::Instance();
    if (Is_Network_Host()) {
        Gather_Serializer_Data(game);
        Save_Game_Data* snapshot = game.Get_Level_Start_Snapshot();
        Byte_Array bytes;
        current->Write_Image(bytes);
        snapshot->Read_Image(bytes.Begin(), bytes.End());
        if (to_disk && save != nullptr) {
            JQZ_LOG("Starting save point save (%s)", snapshot->Is_Coop() ? "Coop" : "Single");
            Byte_Array image;
            snapshot->Write_Image(image);
            const u32 slot = snapshot->Get_Game_Session_Params().Get().Get_Save_Slot();
            // Both tests must hold before the slot is overwritten; on refusal no save starts and
            // the in-progress flag stays untouched.
            if (slot < Save::Slot_Count && image.Size() == save->Get_Slot_Size()) {
                save->Set_Slot_Data(slot, image.Begin(), image.Size(), !snapshot->Is_Coop());
                save->Start_Save();
                game.Set_Save_In_Progress(true);
            } else {
                JQZ_LOG_ERROR("Game_Manager: save slot %u refused (image of %u bytes)", slot, image.Size());
            }
        }
    } else if (to_disk && save != nullptr) {
        // Off the host nothing is gathered and no slot data is set here; the save starts with what
        // Save already holds.
        save->Start_Save();
        game.Set_Save_In_Progress(true);
    }
}
