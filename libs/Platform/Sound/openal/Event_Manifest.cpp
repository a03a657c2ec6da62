// Parsing of the event manifest: line by line, every value checked, every problem reported.
#include "Event_Manifest.h"

#include "Sound_Log.h"

#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace JQZ_Sound_AL {

namespace {

// Turns manifest text into lists of categories, events and reverbs, one line at a time.
// Parse_Event_Manifest cuts out a line, Split_Tokens breaks it into words, and the first word
// selects how the line is read; the key=value words of events and reverbs go on to Parse_Event and
// Parse_Reverb. One Line_Parser is passed along and carries the line number and the overall
// result, so a helper can report a problem through Fail and parsing can usually go on to find
// more. The match between events and categories is checked after the line loop has ended.
const char* const MANIFEST_HEADER = "tessery_event_project";

// Error state shared by the whole parse. Once Fail has cleared ok nothing sets it again, so a
// single problem makes the final result false however many good lines follow.
struct Line_Parser {
    const char* source;
    int line;
    bool ok = true;

    void Fail(const char* what, const std::string& detail)
    {
        Sound_Log(SOUND_LOG_ERROR, "%s:%d: %s '%s'", source, line, what, detail.c_str());
        ok = false;
    }
};

// Cuts a line at spaces, tabs and carriage returns, so files with Windows line ends read the same.
// A line that is blank or only a comment gives an empty list.
std::vector<std::string> Split_Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        // A '#' opens a comment only where a token would start: "a #b" gives "a", while "a#b"
        // stays one token.
        if (i >= line.size() || line[i] == '#')
            break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Accepts 1 to 255 bytes, each from '!' to '~'. Control characters, spaces and bytes of 0x7f and
// above are refused, so a UTF-8 name with accents does not pass.
bool Is_Printable_Name(const std::string& s)
{
    if (s.empty() || s.size() > MANIFEST_MAX_NAME)
        return false;
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

// Checks a path of letters, digits and underscores joined by single slashes, with no slash at
// either end. "sfx/gameplay" passes; "/sfx", "sfx/" and "sfx//ui" do not.
bool Is_Category_Path(const std::string& s)
{
    if (s.empty() || s.size() > MANIFEST_MAX_NAME || s.front() == '/' || s.back() == '/')
        return false;
    char previous = 0;
    for (char c : s) {
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // A slash passes only when the character before it is not one, which is what keeps empty
        // path parts out.
        if (!word && !(c == '/' && previous != '/'))
            return false;
        previous = c;
    }
    // "master" is reserved as the root above the declared paths, so neither it nor "master/x" may
    // be written. Only the whole first part counts: "masterful" is accepted.
    return s != "master" && s.rfind("master/", 0) != 0;
}

// Writes out only on success, so a refused value leaves the caller's default in place.
bool Parse_Float(const std::string& s, float lo, float hi, float* out)
{
    // Without this test an empty value would convert to 0 with nothing left over and pass as a
    // real number.
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtod reports overflow through errno but does not clear it on success, so an old error must
    // be wiped first.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The whole token must be used up, so "0.5x" fails. strtod also accepts "nan", which would
    // slip through both range comparisons, hence the isfinite test.
    if (errno != 0 || *end != 0 || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = static_cast<float>(v);
    return true;
}

// Works like Parse_Float for decimal whole numbers: "1.5" fails because ".5" is left over. The
// range check comes before the cast, so bounds that fit an int keep the cast from losing anything.
bool Parse_Int(const std::string& s, long lo, long hi, int* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool Parse_Bool(const std::string& s, bool* out)
{
    if (s == "0" || s == "1") {
        *out = s == "1";
        return true;
    }
    return false;
}

// Splits at the first '=', so a value may itself contain '='. An empty key is refused, but an
// empty value gets through and is left to the check for its key.
bool Split_Key_Value(const std::string& token, std::string* key, std::string* value)
{
    size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    *key = token.substr(0, eq);
    *value = token.substr(eq + 1);
    return true;
}

// Fills ev from the tokens after the kind and the name, then checks the event as a whole. ev must
// arrive with its name set and its defaults intact, since absent keys are not written.
void Parse_Event(Line_Parser& p, const std::vector<std::string>& tokens, Event_Definition* ev)
{
    bool has_group = false, has_category = false, has_mode = false;
    for (size_t i = 2; i < tokens.size(); ++i) {
        std::string key, value;
        if (!Split_Key_Value(tokens[i], &key, &value)) {
            p.Fail("expected key=value, found", tokens[i]);
            continue;
        }
        bool good = true;
        if (key == "group") {
            // The flag is set and the value stored even when the check fails, so a bad group is
            // reported once and not again as missing.
            good = Is_Printable_Name(value) && !has_group;
            ev->group = value;
            has_group = true;
        } else if (key == "category") {
            good = Is_Category_Path(value) && !has_category;
            ev->category = value;
            has_category = true;
        } else if (key == "sound") {
            // The size is tested before the push: with 31 sounds stored the 32nd is accepted, and
            // the next one is an error.
            good = Is_Printable_Name(value) && ev->sounds.size() < size_t(MANIFEST_MAX_SOUNDS_PER_EVENT);
            ev->sounds.push_back(value);
        } else if (key == "loop") {
            good = Parse_Bool(value, &ev->loop);
        } else if (key == "stream") {
            good = Parse_Bool(value, &ev->stream);
        } else if (key == "mode") {
            good = (value == "2d" || value == "3d") && !has_mode;
            ev->is_3d = value == "3d";
            has_mode = true;
        } else if (key == "volume") {
            good = Parse_Float(value, 0.0f, 1.0f, &ev->volume);
        } else if (key == "min_distance") {
            good = Parse_Float(value, 0.001f, 1e6f, &ev->min_distance);
        } else if (key == "max_distance") {
            good = Parse_Float(value, 0.001f, 1e6f, &ev->max_distance);
        } else if (key == "max_playbacks") {
            good = Parse_Int(value, 1, MANIFEST_MAX_PLAYBACKS, &ev->max_playbacks);
        } else if (key == "on_limit") {
            good = value == "steal_oldest" || value == "fail";
            ev->on_limit = value == "fail" ? LIMIT_FAIL : LIMIT_STEAL_OLDEST;
        } else if (key == "stop_fade") {
            good = Parse_Float(value, 0.0f, 60.0f, &ev->stop_fade);
        } else {
            p.Fail("unknown event key", key);
            continue;
        }
        if (!good)
            p.Fail("bad or repeated value", tokens[i]);
    }
    if (!has_group)
        p.Fail("event without group=", ev->name);
    if (!has_category)
        p.Fail("event without category=", ev->name);
    if (ev->sounds.empty())
        p.Fail("event without sound=", ev->name);
    // Defaults take part here: min_distance=20000 without a max_distance is refused, because the
    // default maximum is 10000.
    if (ev->max_distance < ev->min_distance)
        p.Fail("max_distance below min_distance in event", ev->name);
}

// Maps a manifest key to a field of FMOD_REVERB_PROPERTIES by byte offset. is_int must match the
// field's real type, as it decides which kind of value is copied there.
struct Reverb_Key {
    const char* key;
    bool is_int;
    float lo, hi;
    size_t offset;
};

const Reverb_Key REVERB_KEYS[] = {
    {"environment", true, -1, 25, offsetof(FMOD_REVERB_PROPERTIES, Environment)},
    {"env_diffusion", false, 0, 1, offsetof(FMOD_REVERB_PROPERTIES, EnvDiffusion)},
    {"room", true, -10000, 0, offsetof(FMOD_REVERB_PROPERTIES, Room)},
    {"room_hf", true, -10000, 0, offsetof(FMOD_REVERB_PROPERTIES, RoomHF)},
    {"room_lf", true, -10000, 0, offsetof(FMOD_REVERB_PROPERTIES, RoomLF)},
    {"decay_time", false, 0.1f, 20, offsetof(FMOD_REVERB_PROPERTIES, DecayTime)},
    {"decay_hf_ratio", false, 0.1f, 2, offsetof(FMOD_REVERB_PROPERTIES, DecayHFRatio)},
    {"decay_lf_ratio", false, 0.1f, 2, offsetof(FMOD_REVERB_PROPERTIES, DecayLFRatio)},
    {"reflections", true, -10000, 1000, offsetof(FMOD_REVERB_PROPERTIES, Reflections)},
    {"reflections_delay", false, 0, 0.3f, offsetof(FMOD_REVERB_PROPERTIES, ReflectionsDelay)},
    {"reverb", true, -10000, 2000, offsetof(FMOD_REVERB_PROPERTIES, Reverb)},
    {"reverb_delay", false, 0, 0.1f, offsetof(FMOD_REVERB_PROPERTIES, ReverbDelay)},
    {"modulation_time", false, 0.04f, 4, offsetof(FMOD_REVERB_PROPERTIES, ModulationTime)},
    {"modulation_depth", false, 0, 1, offsetof(FMOD_REVERB_PROPERTIES, ModulationDepth)},
    {"hf_reference", false, 20, 20000, offsetof(FMOD_REVERB_PROPERTIES, HFReference)},
    {"lf_reference", false, 20, 1000, offsetof(FMOD_REVERB_PROPERTIES, LFReference)},
    {"diffusion", false, 0, 100, offsetof(FMOD_REVERB_PROPERTIES, Diffusion)},
    {"density", false, 0, 100, offsetof(FMOD_REVERB_PROPERTIES, Density)},
};

// Starts from the "off" preset, so keys that are not given keep its values, then overwrites one
// field for each recognised setting.
void Parse_Reverb(Line_Parser& p, const std::vector<std::string>& tokens, Reverb_Definition* rv)
{
    rv->props = FMOD_REVERB_PROPERTIES FMOD_PRESET_OFF;
    for (size_t i = 2; i < tokens.size(); ++i) {
        std::string key, value;
        const Reverb_Key* found = nullptr;
        if (Split_Key_Value(tokens[i], &key, &value))
            for (const Reverb_Key& k : REVERB_KEYS)
                if (key == k.key)
                    found = &k;
        // Covers both a token without a usable '=' and a key that is not in the table, as found
        // stays null in either case.
        if (!found) {
            p.Fail("unknown reverb setting", tokens[i]);
            continue;
        }
        char* field = reinterpret_cast<char*>(&rv->props) + found->offset;
        bool good;
        if (found->is_int) {
            int v = 0;
            // The bounds are stored as floats, but the whole numbers used for integer keys are
            // small enough to be held exactly, so converting them to long changes nothing.
            good = Parse_Int(value, long(found->lo), long(found->hi), &v);
            std::memcpy(field, &v, sizeof(v));
        } else {
            float v = 0;
            good = Parse_Float(value, found->lo, found->hi, &v);
            std::memcpy(field, &v, sizeof(v));
        }
        if (!good)
            p.Fail("bad value", tokens[i]);
    }
}

bool Contains(const std::vector<std::string>& list, const std::string& s)
{
    for (const std::string& e : list)
        if (e == s)
            return true;
    return false;
}

} // namespace

// Clears out first and fills it as it goes. After a false return it may hold partial or invalid
// entries, so callers must use it only when the result is true.
bool Parse_Event_Manifest(const std::string& text, const char* source_name, Event_Manifest* out)
{
    *out = Event_Manifest();
    Line_Parser p{source_name, 0};
    bool seen_header = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline is still read; pos then lands one past the end and stops
        // the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++p.line;
        // The number parsers stop at a zero byte and would take it for the end of a value, so such
        // a line ends the parse.
        if (line.find('\0') != std::string::npos) {
            p.Fail("binary data on line", "");
            break;
        }
        std::vector<std::string> tokens = Split_Tokens(line);
        if (tokens.empty())
            continue;
        // The first line with any tokens must be the header; blank lines and comments may come
        // before it. A wrong header stops the parse, since nothing after it could be relied on.
        if (!seen_header) {
            if (tokens.size() != 2 || tokens[0] != MANIFEST_HEADER || tokens[1] != "1") {
                p.Fail("expected the header 'tessery_event_project 1', found", line);
                break;
            }
            seen_header = true;
            continue;
        }
        const std::string& kind = tokens[0];
        if (kind == "category") {
            if (tokens.size() != 2 || !Is_Category_Path(tokens[1])) {
                p.Fail("bad category line", line);
                continue;
            }
            const std::string& path = tokens[1];
            size_t slash = path.rfind('/');
            // For "sfx/gameplay" the parent is "sfx", which must already be in the list. This
            // keeps parents ahead of their children in the result.
            if (slash != std::string::npos && !Contains(out->categories, path.substr(0, slash)))
                p.Fail("category declared before its parent", path);
            else if (Contains(out->categories, path))
                p.Fail("category declared twice", path);
            else if (out->categories.size() >= size_t(MANIFEST_MAX_CATEGORIES))
                p.Fail("too many categories at", path);
            else
                out->categories.push_back(path);
        } else if (kind == "event") {
            // Refusing '=' catches a forgotten name: in "event group=ui" the setting would
            // otherwise be taken as the name.
            if (tokens.size() < 2 || !Is_Printable_Name(tokens[1]) || tokens[1].find('=') != std::string::npos) {
                p.Fail("event needs a name", line);
                continue;
            }
            if (out->events.size() >= size_t(MANIFEST_MAX_EVENTS)) {
                p.Fail("too many events at", tokens[1]);
                break;
            }
            // A duplicate is reported but still parsed and stored, so mistakes in its own values
            // show up in the same run.
            for (const Event_Definition& other : out->events)
                if (other.name == tokens[1])
                    p.Fail("event defined twice", tokens[1]);
            Event_Definition ev;
            ev.name = tokens[1];
            Parse_Event(p, tokens, &ev);
            out->events.push_back(std::move(ev));
        } else if (kind == "reverb") {
            if (tokens.size() < 2 || !Is_Printable_Name(tokens[1]) || tokens[1].find('=') != std::string::npos) {
                p.Fail("reverb needs a name", line);
                continue;
            }
            if (out->reverbs.size() >= size_t(MANIFEST_MAX_REVERBS)) {
                p.Fail("too many reverb presets at", tokens[1]);
                break;
            }
            Reverb_Definition rv;
            rv.name = tokens[1];
            Parse_Reverb(p, tokens, &rv);
            out->reverbs.push_back(std::move(rv));
        } else {
            p.Fail("unknown line kind", kind);
        }
    }
    // Reached with ok still true only if the text held nothing but blank lines and comments; a
    // wrong header has already been reported.
    if (!seen_header && p.ok)
        p.Fail("empty manifest, expected the header", MANIFEST_HEADER);
    // Categories may be declared after the events that use them.
    for (const Event_Definition& ev : out->events)
        if (!ev.category.empty() && !Contains(out->categories, ev.category)) {
            p.line = 0;
            p.Fail("event uses an undeclared category", ev.name + " -> " + ev.category);
        }
    return p.ok;
}

} // namespace JQZ_Sound_AL
