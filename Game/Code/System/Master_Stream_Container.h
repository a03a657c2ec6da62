// Master_Stream_Container: the game's owner of its streamed data files, "stream.dat" first.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Ref_Counted.h"
#include "Streaming/Stream.h"
#include "String/String.h"

/// Opens the data files as streams, runs their per-step work, watches their loaders for read
/// failures and keeps the game-wide generated-mesh block resident. Main thread only.
/// Stays process-wide (Instance is not per game context): the streams open the one data file
/// and its loaders fill engine-wide registries, so games in one process share it.
class Master_Stream_Container : public JQZ_ORVO::Global_Singleton<Master_Stream_Container> {
public:
    /// States of a stream entry.
    enum Stream_State : JQZ_ORVO::s32 {
        Stream_Opening = 0, ///< database or genmesh data not there yet
        Stream_Ready = 1,
        Stream_Failed = 2, ///< the streamer reported a read failure
    };
    /// Room for streams; opening more is refused.
    static constexpr JQZ_ORVO::u32 Max_Streams = 64;
    /// The path of stream 0.
    static constexpr const char* Master_Stream_Path = "stream.dat";

    /// Becomes the global instance and opens "stream.dat" as stream 0, "Master Stream".
    Master_Stream_Container();
    /// Releases the genmesh data and every stream; clears the global pointer.
    ~Master_Stream_Container() override;

    /// Opens path as the next stream; a path already open only wakes its failed loader. The
    /// index of the stream, or -1 when there is no room.
    JQZ_ORVO::s32 Open_Stream(const char* path, const char* name);
    /// Index of the stream opened from path (byte-wise, case-sensitive), or -1.
    JQZ_ORVO::s32 Find_Stream(const char* path) const;
    /// The stream of entry index (empty for an index not in use).
    void Get_Stream(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream>& out, JQZ_ORVO::u32 index) const;
    /// The entry's state (failed for an index not in use).
    JQZ_ORVO::s32 Get_Stream_State(JQZ_ORVO::u32 index) const;
    /// The stream's database once it has its manifest, else null.
    JQZ_Ombrelite_Jul_2007::Streaming_Database* Get_Stream_Ready(JQZ_ORVO::u32 index) const;
    /// Number of open streams.
    JQZ_ORVO::u32 Get_Stream_Count() const { return m_count; }
    /// Asks every streamer to release the blocks nobody references any more.
    void Garbage_Collect();
    /// Per-step work of every stream: streamer, failure detection, readiness.
    void Update();

    /// Entry index of the board-number table of the leaderboard screens (0 to 14).
    static JQZ_ORVO::s32 Leaderboard_Number_Table(JQZ_ORVO::u32 index);

private:
    struct Entry {
        JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Stream> m_stream;
        JQZ_ORVO::String m_path;
        JQZ_ORVO::String m_name;
        JQZ_ORVO::s32 m_state = Stream_Opening;
        JQZ_ORVO::s32 m_saved_state = Stream_Opening;
    };

    void Update_Opening(JQZ_ORVO::u32 index);

    JQZ_ORVO::u32 m_count = 0;
    Entry m_entries[Max_Streams];
    JQZ_Streamer_Nov_2004::Resource_Handle m_genmesh;
};
