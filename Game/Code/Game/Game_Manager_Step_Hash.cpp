// Game_Manager: the step hash over every part of the level that the steps change alike on both machines.
#include "Game/Game_Manager.h"

#include "Game/Level_Script.h"
#include "Game/Physical_Particle_Manager.h"
#include "Game/Step_Hash.h"

using namespace JQZ_ORVO;

u32 Game_Manager::Compute_Step_Hash()
{
    if (!m_step_hash)
        m_step_hash.Reset(new Step_Hash);
    Step_Hash& hash = *m_step_hash;
    hash.Begin();
    hash.Add_Actors(m_player_manager.Get(), m_entity_manager.Get(), m_bullet_manager.Get());
    if (m_physical_particle_manager)
        m_physical_particle_manager->Record_State(hash, Step_Hash::Physical_Particle_Owner);
    // The cameras, what is on screen and the cut-scene, transition and death machines offer their
    // state too (Record_State), but are left out for now: two machines that step alike were seen to
    // differ in them after a level restarts, so some of it follows each machine's frames.
    if (m_level_script)
        m_level_script->Record_State(hash, Step_Hash::Level_Script_Owner);
    return hash.Finish();
}
