// Ogg Vorbis reading on vorbisfile, with every failure turned into a result code.
#include "Ogg_File.h"

#include "Sound_Log.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace JQZ_Sound_AL {

// Decodes Ogg Vorbis through vorbisfile. Open must succeed before Read_Frames delivers anything;
// it then fills caller buffers until the end or an error, and Has_Failed tells the two apart.
// Decode_Ogg_File drives that sequence to load a whole sound into memory.
Ogg_File::Ogg_File() : m_file(nullptr) {}

Ogg_File::~Ogg_File()
{
    if (m_file) {
        ov_clear(m_file);
        delete m_file;
    }
}

FMOD_RESULT Ogg_File::Open(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    m_file = new OggVorbis_File;
    // On success vorbisfile owns the FILE and closes it in ov_clear.
    if (ov_open_callbacks(f, m_file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        // After a failed open vorbisfile has not taken over the FILE, so it is closed here.
        // Resetting m_file keeps the destructor from clearing it again.
        std::fclose(f);
        delete m_file;
        m_file = nullptr;
        return FMOD_ERR_FILE_BAD;
    }
    const vorbis_info* info = ov_info(m_file, -1);
    // On this return m_file stays set for the destructor to release, while m_channels is still 0,
    // so Read_Frames gives nothing.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 4000 || info->rate > 192000)
        return FMOD_ERR_FILE_BAD;
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    return FMOD_OK;
}

// ov_read may return fewer bytes than asked, so it is called until the buffer is full. A short
// count therefore means the end or a failure.
int Ogg_File::Read_Frames(int16_t* out, int max_frames)
{
    if (!m_file || m_channels == 0 || m_failed)
        return 0;
    const int frame_bytes = 2 * m_channels;
    int done = 0;
    int holes = 0;
    while (done < max_frames) {
        int section = 0;
        long got = ov_read(m_file, reinterpret_cast<char*>(out + done * m_channels),
                           (max_frames - done) * frame_bytes, 0, 2, 1, &section);
        if (got == 0)
            break;
        // Up to 63 gaps are skipped in one call; the 64th falls through to the error branch, so a
        // badly broken file cannot keep the loop going.
        if (got == OV_HOLE && ++holes < 64)
            continue; // a gap in the data: keep what follows
        if (got < 0) {
            m_failed = true;
            break;
        }
        // A chained file may switch channel count: the rest cannot be mixed with this voice.
        const vorbis_info* info = ov_info(m_file, section);
        // The block just decoded is not added to done, so the caller never counts frames with the
        // wrong layout.
        if (!info || info->channels != m_channels) {
            m_failed = true;
            break;
        }
        done += static_cast<int>(got / frame_bytes);
    }
    return done;
}

bool Ogg_File::Rewind()
{
    return m_file && !m_failed && ov_pcm_seek(m_file, 0) == 0;
}

FMOD_RESULT Decode_Ogg_File(const std::string& path, Decoded_Sound* out)
{
    Ogg_File file;
    FMOD_RESULT result = file.Open(path);
    if (result != FMOD_OK) {
        Sound_Log(SOUND_LOG_ERROR, "Cannot read sound '%s': %s", path.c_str(), FMOD_ErrorString(result));
        return result;
    }
    out->channels = file.Get_Channels();
    out->rate = file.Get_Rate();
    out->samples.clear();
    const long max_frames = static_cast<long>(MAX_SAMPLE_SECONDS) * out->rate;
    const int chunk = 8192;
    long total = 0;
    for (;;) {
        // The vector grows before each read and may move, so the write position is worked out
        // afresh from total each time.
        out->samples.resize(static_cast<size_t>(total + chunk) * out->channels);
        int got = file.Read_Frames(out->samples.data() + total * out->channels, chunk);
        total += got;
        if (got < chunk)
            break;
        if (total > max_frames) {
            Sound_Log(SOUND_LOG_ERROR, "Sound '%s' is longer than %d seconds; stream it instead",
                      path.c_str(), MAX_SAMPLE_SECONDS);
            return FMOD_ERR_FILE_BAD;
        }
    }
    // Cuts off the unused tail of the last chunk: 10000 stereo frames take two chunks, and 32768
    // samples shrink to 20000.
    out->samples.resize(static_cast<size_t>(total) * out->channels);
    if (file.Has_Failed() || total == 0) {
        Sound_Log(SOUND_LOG_ERROR, "Sound '%s' is damaged or empty", path.c_str());
        return FMOD_ERR_FILE_BAD;
    }
    return FMOD_OK;
}

} // namespace JQZ_Sound_AL
