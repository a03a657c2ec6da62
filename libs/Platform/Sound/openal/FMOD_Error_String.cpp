// Readable texts for the layer's result codes.
#include "Sound/FMOD_Layer.h"

// Maps a result code to a fixed English sentence for logs. The texts are string literals, so
// callers must not free or change them, and they stay valid for the whole run.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result) {
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_CHANNEL_ALLOC: return "No free voice to play on.";
    case FMOD_ERR_EVENT_FAILED: return "The event's playback limit refused another instance.";
    case FMOD_ERR_EVENT_INFOONLY: return "The handle only describes an event and cannot be played.";
    case FMOD_ERR_EVENT_NOTFOUND: return "No event, category or preset of that name, id or index.";
    case FMOD_ERR_FILE_BAD: return "The file is damaged or not in the expected format.";
    case FMOD_ERR_FILE_NOTFOUND: return "The file was not found.";
    case FMOD_ERR_INITIALIZED: return "The call is only allowed before initialisation.";
    case FMOD_ERR_INVALID_PARAM: return "An argument is null or out of range.";
    case FMOD_ERR_UNINITIALIZED: return "The system is not initialised.";
    case FMOD_ERR_UNSUPPORTED: return "Not supported by this sound layer.";
    case FMOD_ERR_NOTREADY: return "The event's data is still loading.";
    case FMOD_ERR_INVALID_HANDLE: return "The handle refers to an instance that has ended or was taken back.";
    }
    // A code without a case above gives null, so a caller that may hold such a code must check
    // before printing. Decode_Ogg_File prints only failures from Open, and both of those have a
    // text.
    return nullptr;
}
