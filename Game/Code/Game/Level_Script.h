// Level_Script: the level's gameplay script.
#pragma once

/// What the gameplay step runs of the level script.
class Level_Script {
public:
    virtual ~Level_Script() = default;
    /// Runs the script's per-step callbacks with the level's play time.
    virtual void Update(float, float) {}
    /// Calls the script's end-of-run handler when an arcade run's time is up.
    virtual void End_Arcade_Run() {}
};
