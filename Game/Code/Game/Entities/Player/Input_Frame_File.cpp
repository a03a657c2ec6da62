// Input_Frame_File: reading and writing the text format of input frames.
#include "Game/Entities/Player/Input_Frame_File.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Converts lists of player input frames to and from a line-based text format. The c_fields table
// drives both directions: the parser looks tokens up in it, and the writer walks it to print the
// fields that are not zero. Runs of equal frames share one line with a count in front, and a
// closing 'end' line shows that the text is complete. Errors travel as a false result with a
// message, to which each layer adds its context, such as the line number or path. Output arguments
// are replaced only on success.
constexpr std::string_view c_magic = "tessery-input-frames";
constexpr std::string_view c_version = "1";
const char* const c_not_a_frame_file = "not an input frame file (the first line must be 'tessery-input-frames 1')";

// The kind sets how a field's bytes are read and written; only a Byte may appear as a bare name,
// meaning 1.
enum class Field_Kind { Word, Float, Byte };

struct Field {
    const char* name;
    Field_Kind kind;
    std::size_t offset;
};

// The order the writer uses.
const Field c_fields[] = {
    {"frame_word", Field_Kind::Word, offsetof(Player_Input_State, frame_word)},
    {"x", Field_Kind::Float, offsetof(Player_Input_State, input_x)},
    {"y", Field_Kind::Float, offsetof(Player_Input_State, input_y)},
    {"jump", Field_Kind::Byte, offsetof(Player_Input_State, jump_pressed)},
    {"jump_held", Field_Kind::Byte, offsetof(Player_Input_State, jump_held)},
    {"flow_switch", Field_Kind::Byte, offsetof(Player_Input_State, flow_switch_pressed)},
    {"attack", Field_Kind::Byte, offsetof(Player_Input_State, attack_pressed)},
    {"charge", Field_Kind::Byte, offsetof(Player_Input_State, charge_held)},
    {"revive", Field_Kind::Byte, offsetof(Player_Input_State, revive_held)},
    {"special_1", Field_Kind::Byte, offsetof(Player_Input_State, special_1_pressed)},
    {"special_2", Field_Kind::Byte, offsetof(Player_Input_State, special_2_pressed)},
    {"special_3", Field_Kind::Byte, offsetof(Player_Input_State, special_3_pressed)},
    {"jump_counter", Field_Kind::Float, offsetof(Player_Input_State, jump_counter)},
    {"attack_counter", Field_Kind::Float, offsetof(Player_Input_State, attack_counter)},
    {"launch_jumping_counter", Field_Kind::Float, offsetof(Player_Input_State, launch_jumping_counter)},
};
constexpr std::size_t c_field_cnt = sizeof(c_fields) / sizeof(c_fields[0]);
// Each field's index is its bit in a u32, so a table of 32 or more would not pass this check. The
// present 15 fields use bits 0 to 14.
static_assert(c_field_cnt < 32, "fields seen on a line are one bit each");

// Returns a pointer into c_fields itself, never a copy, because Apply_Token subtracts the table's
// start from it to get the field's index.
const Field* Find_Field(std::string_view name)
{
    for (const Field& f : c_fields)
        if (name == f.name)
            return &f;
    return nullptr;
}

/// A token as an error message shows it: at most 40 characters, unprintable bytes as '?'.
std::string Quoted(std::string_view token)
{
    std::string text = "'";
    for (std::size_t i = 0; i < token.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (token.size() > 40)
        text += "...";
    return text + "'";
}

// Always returns false, so a caller can report and leave in one statement. A null error drops the
// message.
bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

bool Fail_Line(std::string* error, u32 line, const std::string& text)
{
    return Fail(error, "line " + std::to_string(line) + ": " + text);
}

template <class T>
bool Parse_Unsigned(std::string_view text, T& value)
{
    int base = 10;
    // "0x1F" reads as 31. A bare "0x" is too short for this branch and fails as decimal, because
    // parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    // The whole text must be used up, so "12a" fails, and a number too large for T fails through
    // the error code.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

/// The tokens of one line, its comment and line end removed.
std::vector<std::string_view> Split(std::string_view line)
{
    // A '#' starts a comment even in the middle of a token.
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    // The tokens are views into the caller's text, which has to outlive them.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank, so lines ending in CR LF read the same as those
        // ending in LF.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Accepts decimal digits only, so "0x10" at the start of a line is not a count and goes on to be
// looked up as a field name.
bool Is_Count(std::string_view token)
{
    for (char c : token)
        if (c < '0' || c > '9')
            return false;
    return !token.empty();
}

/// Sets the field that token names in frame; false with the reason in why.
bool Apply_Token(std::string_view token, Player_Input_State& frame, u32& seen, std::string& why)
{
    const std::size_t equals = token.find('=');
    // Without a '=' the position is npos and the name is the whole token.
    const std::string_view name = token.substr(0, equals);
    const Field* field = Find_Field(name);
    if (!field) {
        why = "unknown token " + Quoted(token);
        return false;
    }
    const u32 bit = 1u << (field - c_fields);
    // The check goes by field, so "jump jump=0" is refused as well.
    if (seen & bit) {
        why = Quoted(name) + " given twice";
        return false;
    }
    seen |= bit;
    unsigned char* target = reinterpret_cast<unsigned char*>(&frame) + field->offset;
    if (equals == std::string_view::npos) {
        if (field->kind != Field_Kind::Byte) {
            why = Quoted(name) + " needs a value (" + std::string(name) + "=...)";
            return false;
        }
        *target = 1;
        return true;
    }
    const std::string_view value = token.substr(equals + 1);
    switch (field->kind) {
    case Field_Kind::Word: {
        u32 word = 0;
        if (!Parse_Unsigned(value, word)) {
            why = "bad number in " + Quoted(token) + " (a whole number 0 to 4294967295)";
            return false;
        }
        // Copied as bytes because target is only a byte pointer into the frame; the float case
        // does the same.
        std::memcpy(target, &word, sizeof(word));
        return true;
    }
    case Field_Kind::Byte: {
        // Read into a wider type so that 256 is refused by the range test.
        unsigned number = 0;
        if (!Parse_Unsigned(value, number) || number > 255) {
            why = "bad number in " + Quoted(token) + " (a whole number 0 to 255)";
            return false;
        }
        *target = static_cast<u8>(number);
        return true;
    }
    case Field_Kind::Float: {
        float number = 0.0f;
        const char* end = value.data() + value.size();
        const auto result = std::from_chars(value.data(), end, number);
        if (value.empty() || result.ec != std::errc() || result.ptr != end) {
            why = "bad number in " + Quoted(token);
            return false;
        }
        // from_chars accepts "inf" and "nan" as valid floats, so they have to be turned away
        // separately.
        if (!std::isfinite(number)) {
            why = Quoted(token) + " is not a finite number";
            return false;
        }
        std::memcpy(target, &number, sizeof(number));
        return true;
    }
    }
    return false;
}

/// The tokens of one frame, without a count; "idle" when it holds nothing.
bool Format_Frame(const Player_Input_State& frame, std::string& text, std::string& why)
{
    text.clear();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&frame);
    for (const Field& field : c_fields) {
        const unsigned char* source = bytes + field.offset;
        // to_chars writes no terminator, so every call is given one byte less than the buffer to
        // leave room for it.
        char buffer[64];
        // Stays null for a byte that equals 1, which is then written as the bare name; a byte of
        // 200 becomes name=200.
        const char* value = nullptr;
        switch (field.kind) {
        case Field_Kind::Word: {
            u32 word;
            std::memcpy(&word, source, sizeof(word));
            // Zero fields are left out, which relies on Clear_Input_State giving the parser a
            // frame where they are zero.
            if (word == 0)
                continue;
            *std::to_chars(buffer, buffer + sizeof(buffer) - 1, word).ptr = '\0';
            value = buffer;
            break;
        }
        case Field_Kind::Byte:
            if (*source == 0)
                continue;
            if (*source != 1) {
                *std::to_chars(buffer, buffer + sizeof(buffer) - 1, unsigned(*source)).ptr = '\0';
                value = buffer;
            }
            break;
        case Field_Kind::Float: {
            u32 bits;
            std::memcpy(&bits, source, sizeof(bits));
            if (bits == 0) // -0 has a bit set and is written
                continue;
            float number;
            std::memcpy(&number, source, sizeof(number));
            // The parser refuses such values, so writing one would produce text that cannot be
            // read back.
            if (!std::isfinite(number)) {
                why = std::string(field.name) + " is not a finite number";
                return false;
            }
            // The shortest text that reads back to the same float.
            *std::to_chars(buffer, buffer + sizeof(buffer) - 1, number).ptr = '\0';
            value = buffer;
            break;
        }
        }
        if (!text.empty())
            text += ' ';
        text += field.name;
        if (value) {
            text += '=';
            text += value;
        }
    }
    if (text.empty())
        text = "idle";
    return true;
}

} // namespace

// Goes through the text line by line in three states: before the header, among the frames and
// after 'end'. Frames collect in a local list that replaces the caller's only once the whole text
// has been accepted.
bool Parse_Input_Frames(std::string_view text, std::vector<Player_Input_State>& frames, std::string* error)
{
    std::vector<Player_Input_State> parsed;
    u32 line_no = 0;
    bool header_seen = false;
    bool end_seen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        // The last line may lack a newline; pos then passes the end of the text and the loop
        // stops.
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;

        const std::vector<std::string_view> tokens = Split(line);
        // The header has to be on the very first line, since a blank or comment line there yields
        // no tokens and fails the test below.
        if (!header_seen) {
            if (tokens.size() == 2 && tokens[0] == c_magic && tokens[1] != c_version)
                return Fail_Line(error, line_no,
                                 "unsupported version " + Quoted(tokens[1]) + " (this program reads 1)");
            if (tokens.size() != 2 || tokens[0] != c_magic)
                return Fail_Line(error, line_no, c_not_a_frame_file);
            header_seen = true;
            continue;
        }
        if (tokens.empty())
            continue;
        if (end_seen)
            return Fail_Line(error, line_no, "text after 'end'");

        std::size_t at = 0;
        // A line without a number stands for one frame, while "3 jump" stands for three equal ones
        // and "5" alone for five cleared ones.
        std::size_t count = 1;
        if (Is_Count(tokens[0])) {
            if (!Parse_Unsigned(tokens[0], count) || count == 0 || count > input_frame_file_max_frames)
                return Fail_Line(error, line_no, "bad count " + Quoted(tokens[0]) + " (1 to 1000000)");
            at = 1;
        }
        Player_Input_State frame;
        Clear_Input_State(frame);
        u32 seen = 0;
        for (; at < tokens.size(); ++at) {
            // Looked for at every position, so that "5 end" gets its own message instead of one
            // about an unknown token.
            if (tokens[at] == "end") {
                if (tokens.size() != 1)
                    return Fail_Line(error, line_no, "'end' must stand alone on its line");
                end_seen = true;
                break;
            }
            // Sets nothing; it only gives a frame without input a visible token.
            if (tokens[at] == "idle")
                continue;
            std::string why;
            if (!Apply_Token(tokens[at], frame, seen, why))
                return Fail_Line(error, line_no, why);
        }
        if (end_seen)
            continue;
        // Compares with the room left, so the sum cannot overflow: with 999999 frames stored, a
        // count of 2 exceeds the remaining 1.
        if (count > input_frame_file_max_frames - parsed.size())
            return Fail_Line(error, line_no, "more than 1000000 frames");
        parsed.insert(parsed.end(), count, frame);
    }
    if (!header_seen)
        return Fail_Line(error, 1, c_not_a_frame_file);
    if (!end_seen)
        return Fail_Line(error, line_no, "the file ends without its 'end' line (cut short?)");
    frames = std::move(parsed);
    return true;
}

// Formats each frame to text and merges neighbours whose text is equal, so three frames with only
// jump set become "3 jump". Any frame that cannot be written fails the whole call and leaves text
// as it was.
bool Format_Input_Frames(const Player_Input_State* frames, std::size_t count, std::string& text, std::string* error)
{
    if (count > input_frame_file_max_frames)
        return Fail(error, std::to_string(count) + " frames; a file holds at most 1000000");
    std::string out = std::string(c_magic) + " " + std::string(c_version) + "\n";
    std::string line;
    std::string previous;
    std::size_t run = 0;
    // Writes out the pending run. It is called when a different frame arrives and once more after
    // the loop, or the last run would be lost.
    const auto flush = [&] {
        if (run > 1)
            out += std::to_string(run) + " ";
        out += previous;
        out += '\n';
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::string why;
        if (!Format_Frame(frames[i], line, why))
            return Fail(error, "frame " + std::to_string(i) + ": " + why);
        if (run > 0 && line == previous) {
            ++run;
            continue;
        }
        if (run > 0)
            flush();
        // The swap avoids a copy; the old text left in line is cleared by the next Format_Frame.
        previous.swap(line);
        run = 1;
    }
    if (run > 0)
        flush();
    out += "end\n";
    text = std::move(out);
    return true;
}

bool Read_Input_Frame_File(const char* path, std::vector<Player_Input_State>& frames, std::string* error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return Fail(error, std::string(path) + ": cannot open: " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int read_errno = errno;
    std::fclose(file);
    if (failed)
        return Fail(error, std::string(path) + ": cannot read: " + std::strerror(read_errno));
    // The parser's message goes into a local string so that the path can be put in front of it.
    std::string why;
    if (!Parse_Input_Frames(text, frames, &why))
        return Fail(error, std::string(path) + ": " + why);
    return true;
}

// Formats everything before opening the path, so frames that cannot be written leave an existing
// file as it was.
bool Write_Input_Frame_File(const char* path, const Player_Input_State* frames, std::size_t count, std::string* error)
{
    std::string text;
    std::string why;
    if (!Format_Input_Frames(frames, count, text, &why))
        return Fail(error, std::string(path) + ": " + why);
    // Binary mode keeps the line ends as plain LF on platforms that would translate them.
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return Fail(error, std::string(path) + ": cannot create: " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_errno = errno;
    // Closing flushes what stdio still buffers, so a full disk may show up only here, even after
    // fwrite reported success.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // Picks the error of the step that failed first, and takes it before remove can overwrite
        // errno.
        const int code = !written ? write_errno : errno;
        // Opening has already emptied any earlier file, so what is deleted here is only the
        // incomplete output.
        std::remove(path);
        return Fail(error, std::string(path) + ": cannot write: " + std::strerror(code));
    }
    return true;
}
