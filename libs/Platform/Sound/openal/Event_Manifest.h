// The event manifest ("tessery.fev"): the definitions of a project's events, categories and reverbs.
#pragma once

#include "Sound/FMOD_Layer.h"

#include <string>
#include <vector>

namespace JQZ_Sound_AL {

/// What a full pool does when one more instance is asked for.
enum Limit_Behaviour { LIMIT_STEAL_OLDEST, LIMIT_FAIL };

/// One event as authored.
struct Event_Definition {
    std::string name;                 ///< unique within the manifest
    std::string group;                ///< loading group
    std::string category;             ///< path under "master", e.g. "sfx/gameplay"
    std::vector<std::string> sounds;  ///< Ogg Vorbis files; one is picked at each start
    bool loop = false;                ///< repeats until stopped
    bool stream = false;              ///< decoded while playing instead of loaded whole
    bool is_3d = false;               ///< placed in space (else heard as is)
    float volume = 1.0f;              ///< authored factor, 0..1
    float min_distance = 1.0f;        ///< 3-D: full volume up to here
    float max_distance = 10000.0f;    ///< 3-D: no further attenuation past here
    int max_playbacks = 1;            ///< instances that can exist at once, 1..64
    Limit_Behaviour on_limit = LIMIT_STEAL_OLDEST; ///< full pool: steal the oldest or refuse
    float stop_fade = 0.0f;           ///< seconds a non-immediate stop fades out
};

/// One reverb preset as authored.
struct Reverb_Definition {
    std::string name;                 ///< preset name
    FMOD_REVERB_PROPERTIES props;     ///< values; unset keys keep FMOD_PRESET_OFF's
};

/// A whole manifest.
struct Event_Manifest {
    std::vector<std::string> categories;       ///< declared paths, parents first
    std::vector<Event_Definition> events;      ///< in file order (project ids)
    std::vector<Reverb_Definition> reverbs;    ///< in file order
};

/// Limits that keep a bad manifest from exhausting memory or voices.
constexpr int MANIFEST_MAX_EVENTS = 4096;
constexpr int MANIFEST_MAX_PLAYBACKS = 64;
constexpr int MANIFEST_MAX_SOUNDS_PER_EVENT = 32;
constexpr int MANIFEST_MAX_CATEGORIES = 256;
constexpr int MANIFEST_MAX_REVERBS = 256;
constexpr size_t MANIFEST_MAX_NAME = 255;

/// Parses manifest text; on any error logs each problem with its line (naming the file as
/// source_name) and returns false.
bool Parse_Event_Manifest(const std::string& text, const char* source_name, Event_Manifest* out);

} // namespace JQZ_Sound_AL
