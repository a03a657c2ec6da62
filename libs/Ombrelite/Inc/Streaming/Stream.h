// Streams: one opened stream file with its streamer and streaming database.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Streaming/Streaming_Database.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// An id with a handle on a block, the element of id-to-handle maps.
struct Id_Handle_Pair {
    JQZ_ORVO::u32 m_id;                          ///< the asset's id
    JQZ_Streamer_Nov_2004::Resource_Handle m_handle; ///< its block's object
};

class Stream : public JQZ_ORVO::Ref_Counted {
public:
    /// Creates the streaming database, which requests the master manifest.
    virtual void Open() = 0;
    /// The streamer (not transferred).
    virtual JQZ_Streamer_Nov_2004::Streamer* Get_Streamer() = 0;
    /// The database once the master manifest has arrived, else null.
    virtual Streaming_Database* Get_When_Ready() = 0;
    /// Polls for the manifest until it arrives, then runs the streamer; every logic step.
    virtual void Update() = 0;
};

class Stream_Impl : public Stream {
public:
    explicit Stream_Impl(const JQZ_ORVO::String& file_name);
    ~Stream_Impl() override;

    void Open() override;
    JQZ_Streamer_Nov_2004::Streamer* Get_Streamer() override { return m_streamer.Get(); }
    Streaming_Database* Get_When_Ready() override { return m_ready ? m_database.Get() : nullptr; }
    void Update() override;

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Streamer_Nov_2004::Streamer> m_streamer;
    JQZ_ORVO::Owner_Ptr<Streaming_Database> m_database;
    bool m_ready = false;
};

/// A stream of the file; the loader starts reading at once.
JQZ_ORVO::Ref_Ptr<Stream> Create_Stream(const JQZ_ORVO::String& file_name);

} // namespace JQZ_Ombrelite_Jul_2007
