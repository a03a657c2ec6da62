// The category fader: presets, the per-frame move toward the targets, and the reset at the end.
#include "System/Audio/Audio_Category_Fader.h"

#include "Audio/Audio_System.h"
#include "Engine/Published_Schedulers.h"

using namespace JQZ_ORVO;
using JQZ_PLAT_Audio_Oct_2004::Audio_System;

namespace {

// Eases five category volumes toward preset targets instead of jumping to them. Set_Preset only
// writes targets; Cycle, run by the frame scheduler, moves the levels and hands the changed ones
// to the audio system through Set_Volume. The name table, the records and the Record enum share
// one order, so a change to one must be made in the others.
struct Category_Name {
    const char* m_category;
    const char* m_sub_category;
};

const Category_Name g_record_categories[Audio_Category_Fader::Record_Count] = {
    {"sfx", "vo"}, {"sfx", "menu"}, {"sfx", "atmosphere"}, {"sfx", "gameplay"}, {"music", "all"},
};

// Factors of the base level for atmosphere, gameplay and music; vo and menu keep their targets.
const float g_preset_factors[4][3] = {
    {1.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f},
    {0.2f, 0.0f, 0.2f},
};

void Set_Volume(s32 record, float volume)
{
    if (Audio_System* audio = Audio_System::Instance())
        audio->Set_Category_Volume(g_record_categories[record].m_category, g_record_categories[record].m_sub_category,
                                   volume);
}

} // namespace

Audio_Category_Fader::Audio_Category_Fader()
{
    Set_Preset(0);
    if (JQZ_Core_Dec_2005::Scheduler* scheduler = JQZ_Ombrelite_Jul_2007::Get_Frame_Scheduler()) {
        m_cycle_handle = scheduler->Add(this);
        m_cycle_handle->Start();
    }
}

Audio_Category_Fader::~Audio_Category_Fader()
{
    for (s32 record = 0; record < Record_Count; ++record)
        Set_Volume(record, 1.0f);
    m_cycle_handle.Reset();
}

void Audio_Category_Fader::Set_Preset(s32 preset)
{
    if (preset < 0 || preset > 3)
        return;
    // Column i of a preset row belongs to driven[i]; vo and menu are left out, so their targets
    // stay at 1.0.
    const Record driven[3] = {Atmosphere, Gameplay, Music};
    for (int i = 0; i < 3; ++i) {
        Fader_Record& r = m_records[driven[i]];
        r.m_target = g_preset_factors[preset][i] * r.m_base;
    }
}

void Audio_Category_Fader::Cycle()
{
    const float dt = m_cycle_handle ? m_cycle_handle->Last_Time_Step() : 0.0f;
    const float step = Rate_Per_Second * dt;
    for (s32 record = 0; record < Record_Count; ++record) {
        Fader_Record& r = m_records[record];
        float d = r.m_target - r.m_level;
        // Limits the move to one step either way. Under preset 3 atmosphere heads from 1.0 to 0.2:
        // a 0.1 s frame gives a step of 0.07 and a level of 0.93. A remainder smaller than the
        // step is taken whole, so the level does not overshoot.
        d = d < -step ? -step : (d > step ? step : d);
        r.m_level += d;
        r.m_changed = d != 0.0f;
        if (r.m_changed)
            Set_Volume(record, r.m_level);
    }
}
