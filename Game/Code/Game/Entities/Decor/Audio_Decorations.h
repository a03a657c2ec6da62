// Audio decorations: a positional sound, and a mixer track tied to an area.
#pragma once

#include "Game/Entities/Decor/Decoration.h"

#include "Audio/Audio_Event_Control.h"

/// Decoration kind 3: the event of asset_md5 at the spawn position while active.
class Audio_Point_Decoration final : public Decoration {
public:
    using Decoration::Decoration;
    ~Audio_Point_Decoration() override;

    /// Starts a new sound; an earlier one is no longer held.
    void Activate() override;
    void Deactivate() override;
    bool Is_Active() const override { return m_active; }

    const JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control& Get_Control() const { return m_control; }

private:
    bool m_active = false;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_control;
};

/// Decoration kind 4: the mixer track of asset_md5, faded in while active.
class Audio_Area_Decoration final : public Decoration {
public:
    explicit Audio_Area_Decoration(const Decoration_Def& def);
    ~Audio_Area_Decoration() override;

    void Activate() override;
    void Deactivate() override;
    bool Is_Active() const override { return m_playing; }
    JQZ_ORVO::AA_Box_2D& Get_Area(JQZ_ORVO::AA_Box_2D& out) const override { return out = m_area; }
    bool Has_Area() const override { return true; }

    JQZ_ORVO::s32 Get_Track_Slot() const { return m_slot; }

private:
    JQZ_ORVO::AA_Box_2D m_area;
    JQZ_ORVO::s32 m_slot = -1;
    bool m_playing = false;
};
