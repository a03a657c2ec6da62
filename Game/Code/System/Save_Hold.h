// Save_Hold: the save file a load could not use as it was, held unwritten until the player chooses.
#pragma once

#include "Base/Types.h"
#include "Containers/Array.h"
#include "String/String.h"

/// What a load made of the file it found.
struct Parse_Result {
    bool m_used = false;         // some of it was taken
    bool m_damaged = false;      // a part of it could not be used
    bool m_newer = false;        // a newer build wrote it
    bool m_upgraded = false;     // its slots were of an older layout: it is written anew at once
    bool m_other_layout = false; // it is not in the layout this build writes
};

/// Tells one file's bytes from another's: files with equal digests are taken for the same file.
struct Save_File_Digest {
    JQZ_ORVO::u64 m_size = 0;
    JQZ_ORVO::u32 m_crc = 0;  // zlib's crc32
    JQZ_ORVO::u64 m_hash = 0; // 64-bit FNV-1a, independent of the crc
    bool operator==(const Save_File_Digest&) const = default;
};
Save_File_Digest Digest_Save_File(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end);

/// Why a file is held.
enum class Save_Hold_Reason : JQZ_ORVO::u8 {
    None,         ///< nothing is held
    Damaged,      ///< a part of it, or all of it, could not be used
    Newer,        ///< a newer build wrote it
    Other_Layout, ///< usable, but to be written in this build's layout and it could not be kept aside
    Unreadable,   ///< the store could not read it: its bytes were never seen
};

/// What the player chose on the page that told of the held file.
enum class Save_Hold_Choice : JQZ_ORVO::u8 {
    Not_Yet,       ///< nothing yet: nothing is written over the file
    Retry,         ///< write it anew from what could be read, once, and only that file
    Go_On_Unsaved, ///< play on without saving; the file is asked about again when met again
};

/// What is done with a file a load read, decided in one place (Save_Hold::Judge_Loaded).
enum class Save_Load_Outcome : JQZ_ORVO::u8 {
    Take,             ///< used as it is; nothing written
    Keep_And_Take,    ///< of another layout: kept aside silently, written in ours at the next save
    Keep_And_Rewrite, ///< kept aside, then written at once: upgraded slots, or the player's retry on it
    Report,           ///< kept aside and held; the player is told and nothing is written until they choose
};

/// The decision on a loaded file and, when it is to be held, why.
struct Save_Load_Verdict {
    Save_Load_Outcome m_outcome = Save_Load_Outcome::Take;
    Save_Hold_Reason m_reason = Save_Hold_Reason::None;
};

/// The one file held since the last load, and the player's choice about it. A load keeps the hold
/// until it has read the file: a retry the player chose then applies only to the very bytes the
/// player was told of, wherever their copy now stands under whatever name.
class Save_Hold {
public:
    /// True while a file is held: nothing but the player's retry writes over it.
    bool Is_Held() const { return m_reason != Save_Hold_Reason::None; }
    Save_Hold_Reason Get_Reason() const { return m_reason; }
    /// The name of the copy kept of the held file (empty: none was made yet).
    const JQZ_ORVO::String& Get_Copy() const { return m_copy; }
    /// The held file's bytes as the load read them (empty when it could not be read).
    const JQZ_ORVO::Byte_Array& Get_Bytes() const { return m_bytes; }
    Save_Hold_Choice Get_Choice() const { return m_choice; }

    /// The player chose on the page that told of the held file (nothing is held: ignored).
    void Choose(Save_Hold_Choice choice);
    /// A load read [begin, end) and found what the parse says: what is to be done with it. Uses up a
    /// retry the player chose; the hold itself is changed only by Hold and Release.
    Save_Load_Verdict Judge_Loaded(const Parse_Result& found, const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end);
    /// Holds a file the load read (bytes), kept aside as copy (empty: it could not be).
    void Hold(Save_Hold_Reason reason, JQZ_ORVO::Byte_Array bytes, const JQZ_ORVO::String& copy);
    /// Holds a file the store could not read.
    void Hold_Unreadable();
    /// Nothing is held any more.
    void Release();

private:
    Save_Hold_Reason m_reason = Save_Hold_Reason::None;
    Save_Hold_Choice m_choice = Save_Hold_Choice::Not_Yet;
    JQZ_ORVO::Byte_Array m_bytes;
    Save_File_Digest m_digest;
    JQZ_ORVO::String m_copy;
};
