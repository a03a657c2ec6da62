// String, the engine's byte string, with its concatenation expression and UTF-8 to UTF-16 decoding.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"

namespace JQZ_ORVO {

class String_Sum;

/// One pointer to a heap representation {u32 length, u32 capacity, capacity + 1 bytes of text}.
/// Each String owns its text; only the static empty representation is shared, and it is never
/// allocated or freed. The text is always zero-terminated. Indices are not checked. An
/// allocation failure reports the assertion "impl. "; when the report is answered with "go on",
/// std::bad_alloc is thrown and the string keeps its old text.
class String {
public:
    /// The empty string; no allocation.
    String() noexcept : m_rep(&m_empty_rep) {}
    /// Copies a C string; null gives the empty string. The capacity is its length.
    String(const char* text);
    /// Copies the bytes [begin, end).
    String(const char* begin, const char* end);
    /// Deep copy with capacity = the source's length.
    String(const String& other);
    /// Takes the other's text; the other becomes empty.
    String(String&& other) noexcept : m_rep(other.m_rep) { other.m_rep = &m_empty_rep; }
    /// Evaluates a concatenation with one allocation.
    String(const String_Sum& sum);
    ~String();

    String& operator=(const String& other) { Assign(other); return *this; }
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text) { Assign(text); return *this; }

    /// Copies the other text (nothing on self-assignment); the block is reused when it fits.
    void Assign(const String& other);
    /// Copies a C string (null assigns the empty text); the block is reused when it fits.
    void Assign(const char* text);
    /// Copies the bytes [begin, end) (which may lie in this string); the block is reused when
    /// it fits.
    void Assign(const char* begin, const char* end);

    /// Appends; past the capacity the new capacity is max(2 x old length, new length).
    void Append(const String& other);
    /// Appends a C string (null appends nothing).
    void Append(const char* text);

    /// Sets the length to n; past the capacity the new capacity is max(2 x old capacity, n);
    /// bytes from the old length up to n become fill.
    void Resize(u32 n, char fill = 0);
    /// Length 0; the block is kept.
    void Clear() { Resize(0, 0); }

    /// Bytes of text, not counting the terminator.
    u32 Length() const noexcept { return m_rep->m_length; }
    /// Bytes of text that fit without reallocating.
    u32 Capacity() const noexcept { return m_rep->m_capacity; }
    /// True when the length is 0.
    bool Is_Empty() const noexcept { return m_rep->m_length == 0; }
    /// The zero-terminated text; never null.
    const char* C_Str() const noexcept { return m_rep->m_text; }
    /// The terminator (text + length).
    const char* End() const noexcept { return m_rep->m_text + m_rep->m_length; }
    /// Pointer to byte i.
    char* Ptr_At(u32 i) noexcept { return m_rep->m_text + i; }
    const char* Ptr_At(u32 i) const noexcept { return m_rep->m_text + i; }
    /// Byte i.
    char At(u32 i) const noexcept { return m_rep->m_text[i]; }
    /// Byte 0 (0 for the empty string).
    char First_Char() const noexcept { return m_rep->m_text[0]; }
    /// The last byte; the string must not be empty.
    char Last_Char() const noexcept { return m_rep->m_text[m_rep->m_length - 1]; }

    /// Byte-wise unsigned, case-sensitive comparison: -1, 0 or 1.
    int Compare(const String& other) const noexcept;
    /// The same with a C string; null compares as the empty text.
    int Compare(const char* text) const noexcept;

    /// Changes A to Z into a to z in place; no other byte changes.
    void To_Lower() noexcept;
    /// Changes a to z into A to Z in place; no other byte changes.
    void To_Upper() noexcept;
    /// A lower-cased copy.
    String To_Lower_Copy() const;
    /// An upper-cased copy.
    String To_Upper_Copy() const;

    /// printf-style formatting into a new string holding exactly the formatted text; a format
    /// the formatter rejects gives the empty string.
    static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    /// True when both texts compare equal.
    friend bool operator==(const String& a, const String& b) noexcept { return a.Compare(b) == 0; }
    friend bool operator==(const String& a, const char* b) noexcept { return a.Compare(b) == 0; }

private:
    friend class String_Sum;

    struct Rep {
        u32 m_length;
        u32 m_capacity;
        char m_text[1]; // capacity + 1 bytes in a heap block
    };

    static Rep* Allocate_Rep(u32 capacity);
    static void Free_Rep(Rep* rep) noexcept;
    void Append_Bytes(const char* text, u32 count);

    static Rep m_empty_rep;
    Rep* m_rep;
};

static_assert(sizeof(String) == sizeof(void*), "a String is one pointer to its representation");

/// A concatenation expression: `a + b + "c"` measures every operand once and allocates once when
/// it becomes a String. It refers to its operands, so it lives only within its expression.
class String_Sum {
public:
    /// What an operand is.
    enum Kind : u32 { Kind_Sum = 0, Kind_String = 1, Kind_C_String = 2 };

    /// {kind, the nested sum, String or C string, its measured length}.
    struct Operand {
        u32 m_kind;
        const void* m_ptr;
        mutable u32 m_length = 0;
    };

    String_Sum(Operand left, Operand right) noexcept : m_left(left), m_right(right) {}

    /// Measures every operand (each once) and returns the total length of their texts.
    u32 Measure() const noexcept;

private:
    friend class String;
    static u32 Measure_Operand(const Operand& operand) noexcept;
    char* Copy_To(char* out) const noexcept; // after Measure
    static char* Copy_Operand(const Operand& operand, char* out) noexcept;

    Operand m_left;
    Operand m_right;
};

inline String_Sum operator+(const String& a, const String& b) noexcept
{
    return String_Sum({String_Sum::Kind_String, &a}, {String_Sum::Kind_String, &b});
}
inline String_Sum operator+(const String& a, const char* b) noexcept
{
    return String_Sum({String_Sum::Kind_String, &a}, {String_Sum::Kind_C_String, b});
}
inline String_Sum operator+(const String_Sum& a, const String& b) noexcept
{
    return String_Sum({String_Sum::Kind_Sum, &a}, {String_Sum::Kind_String, &b});
}
inline String_Sum operator+(const String_Sum& a, const char* b) noexcept
{
    return String_Sum({String_Sum::Kind_Sum, &a}, {String_Sum::Kind_C_String, b});
}

/// Appends the 16-bit units decoded from the zero-terminated UTF-8 text (sequences of up to
/// three bytes; a stray continuation byte gives 0). Never reads past the terminator: a sequence
/// cut short by it gives no unit. Null is the empty text.
void Utf8_To_Utf16(const char* text, Vector<u16>& units);

} // namespace JQZ_ORVO
