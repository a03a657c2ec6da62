// String: representation management, growth, comparison, formatting and UTF-8 decoding.
#include "String/String.h"

#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace JQZ_ORVO {

// Shared by every empty string; nothing is ever written to it.
String::Rep String::m_empty_rep = {0, 0, {0}};

namespace {

// A null text counts as length 0, so callers that take a C string accept null and treat it as
// empty.
u32 C_Length(const char* text) noexcept
{
    return text ? static_cast<u32>(std::strlen(text)) : 0;
}

// memcpy/memmove must not see a null pointer, even for 0 bytes.
void Move_Bytes(char* to, const char* from, u32 count) noexcept
{
    if (count)
        std::memmove(to, from, count);
}

} // namespace

// Returns a block holding empty text; the caller fills in the text, the terminator and m_length.
// Capacity 0 yields the shared rep, so a rep with capacity 0 must not be written to or freed.
String::Rep* String::Allocate_Rep(u32 capacity)
{
    if (!capacity)
        return &m_empty_rep;
    // Header, capacity bytes of text and the terminator; a size that does not fit the address
    // space counts as out of memory.
    const u64 size = u64(capacity) + 9;
    void* block = size <= SIZE_MAX ? Aligned_Alloc(static_cast<std::size_t>(size)) : nullptr;
    if (!block) {
        Report_Assertion("Impl\\String\\String", 246, "impl. ", nullptr);
        throw std::bad_alloc(); // the caller's string keeps its old text
    }
    Rep* rep = static_cast<Rep*>(block);
    rep->m_length = 0;
    rep->m_capacity = capacity;
    rep->m_text[0] = 0;
    return rep;
}

void String::Free_Rep(Rep* rep) noexcept
{
    if (rep != &m_empty_rep)
        Aligned_Free(rep);
}

// m_rep must point at a valid rep before Assign runs, because Assign reads its capacity and later
// frees it.
String::String(const char* text) : m_rep(&m_empty_rep)
{
    Assign(text);
}

String::String(const char* begin, const char* end) : m_rep(&m_empty_rep)
{
    Assign(begin, end);
}

String::String(const String& other) : m_rep(&m_empty_rep)
{
    Assign(other.C_Str(), other.End());
}

// Measure has to run before Copy_To: it stores each operand's length, which the copy then relies
// on. Copy_To writes no terminator, so that is added here.
String::String(const String_Sum& sum) : m_rep(&m_empty_rep)
{
    const u32 length = sum.Measure();
    if (!length)
        return;
    Rep* rep = Allocate_Rep(length);
    sum.Copy_To(rep->m_text);
    rep->m_text[length] = 0;
    rep->m_length = length;
    m_rep = rep;
}

String::~String()
{
    Free_Rep(m_rep);
}

String& String::operator=(String&& other) noexcept
{
    // Moving a string onto itself would otherwise free the block it still uses. The source is left
    // on the shared empty rep, so it stays usable and its destructor frees nothing.
    if (this != &other) {
        Free_Rep(m_rep);
        m_rep = std::exchange(other.m_rep, &m_empty_rep);
    }
    return *this;
}

void String::Assign(const String& other)
{
    if (this != &other)
        Assign(other.C_Str(), other.End());
}

void String::Assign(const char* text)
{
    Assign(text, text + C_Length(text));
}

// Needs end at or after begin. Text that fits reuses the block and keeps its capacity; the range
// may lie inside this string, since the bytes are moved with memmove.
void String::Assign(const char* begin, const char* end)
{
    const u32 length = static_cast<u32>(end - begin);
    if (m_rep->m_capacity >= length) {
        if (m_rep == &m_empty_rep)
            return; // only the empty text fits, and it is already there
        Move_Bytes(m_rep->m_text, begin, length);
        m_rep->m_text[length] = 0;
        m_rep->m_length = length;
        return;
    }
    // Reached only when length exceeds the capacity, so it is at least 1 and the result is a block
    // of its own, never the shared rep.
    Rep* rep = Allocate_Rep(length);
    std::memcpy(rep->m_text, begin, length);
    rep->m_text[length] = 0;
    rep->m_length = length;
    Free_Rep(m_rep);
    m_rep = rep;
}

void String::Append(const String& other)
{
    Append_Bytes(other.C_Str(), other.Length());
}

void String::Append(const char* text)
{
    Append_Bytes(text, C_Length(text));
}

void String::Append_Bytes(const char* text, u32 count)
{
    if (!count)
        return;
    const u32 old_length = m_rep->m_length;
    const u32 new_length = old_length + count;
    // count is at least 1 here, so a string on the shared rep, with capacity 0, takes this branch
    // and the shared rep is never written to.
    if (new_length > m_rep->m_capacity) {
        // Doubling keeps repeated small appends from reallocating each time. With length and
        // capacity 10, appending 3 bytes allocates 20, while appending 15 allocates exactly 25.
        const u32 doubled = 2 * old_length;
        Rep* rep = Allocate_Rep(doubled > new_length ? doubled : new_length);
        std::memcpy(rep->m_text, m_rep->m_text, old_length);
        std::memcpy(rep->m_text + old_length, text, count); // text may be our old block
        rep->m_text[new_length] = 0;
        rep->m_length = new_length;
        Free_Rep(m_rep);
        m_rep = rep;
        return;
    }
    Move_Bytes(m_rep->m_text + old_length, text, count);
    m_rep->m_text[new_length] = 0;
    m_rep->m_length = new_length;
}

// Shrinking keeps the block and its capacity. Growing from capacity 40 to 50 allocates 80; if the
// doubled value wraps, it is smaller than n and n is used.
void String::Resize(u32 n, char fill)
{
    if (n > m_rep->m_capacity) {
        const u32 doubled = 2 * m_rep->m_capacity;
        Rep* rep = Allocate_Rep(doubled > n ? doubled : n);
        std::memcpy(rep->m_text, m_rep->m_text, m_rep->m_length);
        rep->m_length = m_rep->m_length;
        Free_Rep(m_rep);
        m_rep = rep;
    }
    if (m_rep == &m_empty_rep)
        return; // n is 0: the shared empty text stays as it is
    if (n > m_rep->m_length)
        std::memset(m_rep->m_text + m_rep->m_length, static_cast<unsigned char>(fill), n - m_rep->m_length);
    m_rep->m_text[n] = 0;
    m_rep->m_length = n;
}

int String::Compare(const String& other) const noexcept
{
    return Compare(other.C_Str());
}

// Bytes compare as unsigned, so those from 0x80 up sort after ASCII. Null compares as empty text,
// and the comparison ends at the first zero byte: "ab" against "abc" meets 0 against 'c' and gives
// -1.
int String::Compare(const char* text) const noexcept
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(C_Str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (!*a)
            return 0;
    }
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact. With length
// 0 the loop writes nothing, which protects the shared rep.
void String::To_Lower() noexcept
{
    for (char* p = m_rep->m_text, *end = p + m_rep->m_length; p != end; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + ('a' - 'A'));
}

void String::To_Upper() noexcept
{
    for (char* p = m_rep->m_text, *end = p + m_rep->m_length; p != end; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
}

String String::To_Lower_Copy() const
{
    String copy(*this);
    copy.To_Lower();
    return copy;
}

String String::To_Upper_Copy() const
{
    String copy(*this);
    copy.To_Upper();
    return copy;
}

String String::Format(const char* format, ...)
{
    String result;
    if (!format)
        return result;
    // The extra 1 leaves room for the terminator, even for an empty format.
    result.Resize(2 * C_Length(format) + 1, 0);
    va_list args;
    va_start(args, format);
    int count;
    for (;;) {
        va_list attempt;
        // vsnprintf uses up the argument list it is given, so each pass needs a fresh copy.
        va_copy(attempt, args);
        count = std::vsnprintf(result.Ptr_At(0), result.Length(), format, attempt);
        va_end(attempt);
        if (count < 0)
            break; // the C library reports truncation with the needed count, so this is an
                   // encoding error that no larger buffer cures
        if (static_cast<u32>(count) < result.Length())
            break;
        result.Resize(static_cast<u32>(count) + 1, 0);
    }
    va_end(args);
    result.Resize(count < 0 ? 0 : static_cast<u32>(count));
    return result;
}

// Stores the length in the operand for Copy_Operand. A String operand is measured up to its first
// zero byte, not by its stored length.
u32 String_Sum::Measure_Operand(const Operand& operand) noexcept
{
    switch (operand.m_kind) {
    case Kind_Sum:
        operand.m_length = static_cast<const String_Sum*>(operand.m_ptr)->Measure();
        break;
    case Kind_String:
        operand.m_length = C_Length(static_cast<const String*>(operand.m_ptr)->C_Str());
        break;
    default:
        operand.m_length = C_Length(static_cast<const char*>(operand.m_ptr));
        break;
    }
    return operand.m_length;
}

u32 String_Sum::Measure() const noexcept
{
    return Measure_Operand(m_left) + Measure_Operand(m_right);
}

char* String_Sum::Copy_Operand(const Operand& operand, char* out) noexcept
{
    if (operand.m_kind == Kind_Sum)
        return static_cast<const String_Sum*>(operand.m_ptr)->Copy_To(out);
    const char* text = operand.m_kind == Kind_String ? static_cast<const String*>(operand.m_ptr)->C_Str()
                                                     : static_cast<const char*>(operand.m_ptr);
    Move_Bytes(out, text, operand.m_length);
    return out + operand.m_length;
}

// The left copy returns the position after its last byte, where the right one starts: for "ab" and
// "c" the results are out + 2, then out + 3.
char* String_Sum::Copy_To(char* out) const noexcept
{
    return Copy_Operand(m_right, Copy_Operand(m_left, out));
}

void Utf8_To_Utf16(const char* text, Vector<u16>& units)
{
    if (!text)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // Stops at the terminator. A sequence cut short by it ends the conversion without a unit, so p
    // never steps past the end.
    while (const unsigned lead = *p) {
        unsigned unit;
        if (lead >= 0xE0) {
            // Four-byte leads are read as three-byte ones; their fourth byte then gives 0.
            if (!p[1] || !p[2])
                break;
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. The top bits of the following bytes
            // are masked off, not checked.
            unit = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            p += 3;
        } else if (lead >= 0xC0) {
            if (!p[1])
                break;
            // C3 A9 gives 0xC0 | 0x29 = 0xE9.
            unit = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            p += 2;
        } else if (lead < 0x80) {
            unit = lead;
            ++p;
        } else {
            unit = 0; // stray continuation byte
            ++p;
        }
        units.Append(static_cast<u16>(unit));
    }
}

} // namespace JQZ_ORVO
