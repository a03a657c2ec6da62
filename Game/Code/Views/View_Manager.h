// View_Manager: the game's views and the levels shown in them.
#pragma once

/// Updates the menu levels and the active views each logic step and their late parts per frame.
class View_Manager {
public:
    View_Manager();
    virtual ~View_Manager();

    /// Per logic step, first.
    virtual void Update_Menu_Levels(float dt);
    /// Per logic step, after the menu levels.
    virtual void Update_Active_Views(float dt);
    /// Per rendered frame.
    virtual void Update_Menu_Levels_Post(float dt);
    /// Per gameplay step unless a popup holds the game.
    virtual void Update_Game_Levels(float dt);
    /// Per rendered frame during unpaused gameplay.
    virtual void Update_Game_Levels_Post(float dt);
};

/// The game's view manager, or null.
View_Manager* Get_View_Manager();
