// A stream: owns a stream file's streamer and database and runs them every logic step.
#include "Streaming/Stream.h"

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;

Stream_Impl::Stream_Impl(const String& file_name) : m_streamer(Load_Stream_File(file_name))
{
}

Stream_Impl::~Stream_Impl()
{
    m_database.Reset(); // it holds a handle into the streamer's bindings
    m_streamer.Reset();
}

void Stream_Impl::Open()
{
    m_database.Reset();
    m_ready = false;
    m_database = Create_Streaming_Database(*m_streamer);
}

void Stream_Impl::Update()
{
    if (!m_ready && m_database)
        m_ready = m_database->Poll_Master_Manifest();
    m_streamer->Update();
}

Ref_Ptr<Stream> Create_Stream(const String& file_name)
{
    return Ref_Ptr<Stream>(new Stream_Impl(file_name));
}

} // namespace JQZ_Ombrelite_Jul_2007
