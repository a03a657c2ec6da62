// Online_Rankings: the game's leaderboards on the online platform, found by name, with uploads and
// downloads as request handles that the caller polls.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "String/String.h"
#include "System/Game_Context.h"

/// One leaderboard row as the handles fill it and the rankings cache keeps it.
struct Ranking_Entry {
    char name[64];      ///< at most 63 characters and a zero
    JQZ_ORVO::s32 rank; ///< 1-based
    JQZ_ORVO::s32 display_rank;
    JQZ_ORVO::s64 score;
    JQZ_ORVO::s32 value_a; ///< always 0 from the platform
    JQZ_ORVO::s32 value_b;
    JQZ_ORVO::u8 details[64];
    JQZ_ORVO::u64 user_id;

    /// Empty name, zero numbers, user id 0.
    void Clear();
};

class User;

class Online_Rankings {
public:
    /// The current game context's rankings (null when none exists).
    static Online_Rankings* Instance() { return Current_Game_Context().m_online_rankings; }

    /// A request still pending after this long (seconds of Update) has failed.
    static constexpr float Request_Timeout = 30.0f;

    enum Handle_State : JQZ_ORVO::s32 { Pending = 1, Failed = 2, Done = 3 };

    /// One upload or download; destroying it drops a result that has not arrived.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual JQZ_ORVO::s32 Get_State() = 0;
        virtual JQZ_ORVO::u32 Get_Result_Count() = 0;
        /// Fills out from result index (an upload clears it).
        virtual void Get_Entry(Ranking_Entry& out, JQZ_ORVO::u32 index) = 0;
    };

    Online_Rankings() = default;
    virtual ~Online_Rankings() = default;

    /// Advances the clock that times requests out.
    virtual void Update(float dt) { m_clock += dt; }
    /// Seconds of Update so far.
    float Get_Clock() const { return m_clock; }
    virtual bool Is_Available() = 0;
    /// Board i gets names[i]; an already registered board keeps its name. Every board is looked up.
    virtual void Register_Boards(const JQZ_ORVO::Vector<JQZ_ORVO::String>& names) = 0;
    /// Entries on the board (0 until the board was found).
    virtual JQZ_ORVO::s32 Get_Entry_Count(JQZ_ORVO::s32 board) = 0;
    /// Keeps the better of the stored and the new score; extra is not used.
    virtual JQZ_ORVO::Owner_Ptr<Handle> Upload_Score(JQZ_ORVO::s32 board, JQZ_ORVO::s32 score, JQZ_ORVO::s32 extra) = 0;
    /// The entries of the user's friends (the user itself included).
    virtual JQZ_ORVO::Owner_Ptr<Handle> Download_Friends(JQZ_ORVO::s32 board, User* user) = 0;
    /// Global ranks first to last (1-based, both included).
    virtual JQZ_ORVO::Owner_Ptr<Handle> Download_Range(JQZ_ORVO::s32 board, JQZ_ORVO::s32 first,
                                                       JQZ_ORVO::s32 last) = 0;

private:
    float m_clock = 0.0f;

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Online_Rankings> m_context_entry{&Game_Context::m_online_rankings, this};
};

/// The rankings on the online layer's current context.
void Create_Online_Rankings(JQZ_ORVO::Owner_Ptr<Online_Rankings>& out);
