// Save_Finished_Listener: the running game's note that a save finished.
#pragma once

#include "Base/Types.h"
#include "System/Save.h"

/// Installed on the save object by the game for its whole life; each gameplay step clears the
/// flag, so it tells whether a save finished since the last step began.
class Save_Finished_Listener final : public Save_Listener {
public:
    void On_Save_Finished() override { m_finished = 1; }
    bool Is_Finished() const { return m_finished != 0; }
    void Clear() { m_finished = 0; }

private:
    JQZ_ORVO::u8 m_finished = 0;
};
