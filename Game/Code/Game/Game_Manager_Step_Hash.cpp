// Game_Manager: the step hash over every part of the level that the steps change alike on both machines.
#include "Game/Game_Manager.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Level_Script.h"
#include "Game/World/Viewport_Checker.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Step_Hash.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"

#include <cstdlib>
#include <cstring>

using namespace JQZ_ORVO;

u32 Game_Manager::Compute_Step_Hash()
{
    if (!m_step_hash)
        m_step_hash.Reset(new Step_Hash);
    Step_Hash& hash = *m_step_hash;
    hash.Begin();
    hash.Add_Actors(m_player_manager.Get(), m_entity_manager.Get(), m_bullet_manager.Get());
    // The cameras and what is on screen decide which entities step; the death, cut-scene and
    // transition machines run on the steps (a transition begins in a step of both; its fade runs on
    // each machine's frames and is left out of its record). In the owners' order.
    if (m_viewport_checker)
        m_viewport_checker->Record_State(hash, Step_Hash::View_Owner);
    if (m_physical_particle_manager)
        m_physical_particle_manager->Record_State(hash, Step_Hash::Physical_Particle_Owner);
    m_cutscene_state_machine.Record_State(hash, Step_Hash::Cutscene_Owner);
    m_transition_state_machine.Record_State(hash, Step_Hash::Transition_Owner);
    m_death_state_machine.Record_State(hash, Step_Hash::Death_Owner);
    if (m_level_script)
        m_level_script->Record_State(hash, Step_Hash::Level_Script_Owner);
    for (u32 i = 0; i < 2; ++i)
        if (m_cameras[i])
            m_cameras[i]->Record_State(hash, Step_Hash::Camera_Owner_Base + i);
    const u32 result = hash.Finish();
    // TESSERY_STEP_HASH_PARTS=1: each hashed step also logs its parts' hashes, for finding where
    // two machines' games parted.
    static const bool log_parts = [] {
        const char* text = std::getenv("TESSERY_STEP_HASH_PARTS");
        return text != nullptr && std::strcmp(text, "1") == 0;
    }();
    if (log_parts && m_step_hash_exchange)
        hash.Log_Parts(m_step_hash_exchange->Get_Step() + 1);
    return result;
}
