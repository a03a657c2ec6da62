// Rankings_Cache: leaderboard rows for a list screen, answered at once from what is cached while
// what is missing is fetched in the background; keeps the player's own entry per board and filter.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Network/Rankings/Online_Rankings.h"

class Rankings_Cache {
public:
    /// Entries kept after each update.
    static constexpr JQZ_ORVO::u32 Max_Entries = 1024;
    /// Requests in flight at once (uploads aside).
    static constexpr JQZ_ORVO::u32 Max_Requests = 2;
    /// A missing row fetches up to this many rows either side of it.
    static constexpr JQZ_ORVO::s32 Range_Reach = 12;

    enum Status : JQZ_ORVO::s32 { Unavailable = 0, Loading = 1, Ready = 2 };
    enum Filter : JQZ_ORVO::s32 { Filter_All = 0, Filter_Friends = 1 };

    struct Board_Info {
        JQZ_ORVO::s32 status = Unavailable;
        JQZ_ORVO::s32 row_count = 0;
        JQZ_ORVO::s32 local_position = -1;
    };
    /// status: 0 none, 1 loading, 2 found.
    struct Entry_Result {
        JQZ_ORVO::s32 status = 0;
        Ranking_Entry entry;
    };

    virtual ~Rankings_Cache() = default;
    virtual Board_Info Get_Board_Info(JQZ_ORVO::s32 board, JQZ_ORVO::s32 filter) = 0;
    virtual Entry_Result Get_Entry(JQZ_ORVO::s32 board, JQZ_ORVO::s32 filter, JQZ_ORVO::s32 row) = 0;
    /// Uploads a score; its result becomes the player's own entry on both filters of the board.
    virtual void Upload(JQZ_ORVO::s32 board, JQZ_ORVO::s32 score, JQZ_ORVO::s32 extra) = 0;
    /// Once per frame: takes finished requests in and moves every board on.
    virtual void Update(float dt) = 0;
    /// Drops everything but the player's own entries.
    virtual void Clear() = 0;
    virtual JQZ_ORVO::s32 Get_Pending_Upload_Count() = 0;
};

/// A cache for the online platform's user at user_index.
void Create_Rankings_Cache(JQZ_ORVO::Owner_Ptr<Rankings_Cache>& out, JQZ_ORVO::s32 user_index);
