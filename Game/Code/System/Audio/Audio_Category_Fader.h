// Audio_Category_Fader: moves five sub-category volumes toward preset targets on every rendered frame.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/Scheduler.h"

/// Five fader records: "sfx" / "vo", "menu", "atmosphere", "gameplay" and "music" / "all".
/// Runs on the render-rate scheduler from construction to destruction; main thread only.
class Audio_Category_Fader : public JQZ_Core_Dec_2005::Cyclable {
public:
    /// The sub-categories it drives, in record order.
    enum Record : JQZ_ORVO::s32 { Vo = 0, Menu = 1, Atmosphere = 2, Gameplay = 3, Music = 4, Record_Count = 5 };
    /// Volume change per second at most.
    static constexpr float Rate_Per_Second = 0.7f;

    /// Every level at 1.0, preset 0; starts cycling on the published frame scheduler.
    Audio_Category_Fader();
    /// Sets the five sub-category volumes back to 1.0 and leaves the scheduler.
    ~Audio_Category_Fader() override;

    /// Sets the targets of preset 0 (all 1), 1 (atmosphere and gameplay 0), 2 (gameplay 0) or 3
    /// (atmosphere and music 0.2, gameplay 0), as factors of the base levels; other values change nothing.
    void Set_Preset(JQZ_ORVO::s32 preset);
    /// One frame: every level moves toward its target by at most 0.7 x the frame's time step.
    void Cycle() override;

    /// The current level of a record.
    float Get_Level(Record record) const { return m_records[record].m_level; }
    /// The target of a record.
    float Get_Target(Record record) const { return m_records[record].m_target; }

private:
    struct Fader_Record {
        float m_base = 1.0f;
        float m_target = 1.0f;
        float m_level = 1.0f;
        bool m_changed = false;
    };

    Fader_Record m_records[Record_Count];
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Cycle_Handle> m_cycle_handle;
};
