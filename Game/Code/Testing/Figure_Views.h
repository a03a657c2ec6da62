// The game screen's part of each gameplay step that a level's figures need: the gameplay level's
// scene runs, so bones move, attached objects follow them and the figures' animation events (a
// swing's hit frame, a move's end) reach their owners. Nothing is drawn.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Engine/Level.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Game_Manager.h"
#include "Game/Session_Presentation.h"

class Figure_Views : public Game_Views {
public:
    void Update_Game_Levels(float dt) override
    {
        Game_Manager* game = m_game != nullptr ? m_game->Get() : nullptr;
        Protoscene_Source* source = game != nullptr ? game->Get_Level_Services().protoscenes : nullptr;
        if (JQZ_Ombrelite_Jul_2007::Level* level = source != nullptr ? source->Get_Gameplay_Level() : nullptr) {
            level->Update(dt);
            ++m_updates;
        }
    }
    void Update_Game_Levels_Post(float) override {}
    void Set_View_Camera(JQZ_ORVO::u32, JQZ_ORVO::u32) override {}
    void Set_View_Level(JQZ_ORVO::u32, JQZ_ORVO::u32, bool, bool) override {}
    void Set_Front_View_Scene(JQZ_ORVO::u32, float) override {}
    void Set_View_Mode(JQZ_ORVO::s32) override {}
    JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* Get_Mesh_Batch_Manager() const override { return nullptr; }

    /// The game whose level animates.
    const JQZ_ORVO::Owner_Ptr<Game_Manager>* m_game = nullptr;
    /// Steps whose level was updated.
    JQZ_ORVO::u32 m_updates = 0;
};
