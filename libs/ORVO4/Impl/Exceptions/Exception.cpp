// The counted text block shared by copies of an exception.
#include "Exceptions/Exception.h"

#include "Mem/Aligned_Alloc.h"

#include <atomic>
#include <cstring>

namespace JQZ_ORVO {

namespace {

// Exceptions are copied by exception_ptr across threads, so the count byte is changed atomically.
std::atomic_ref<u8> Count_Of(char* text) noexcept
{
    // The count is the byte just before the text, so text must be a non-null pointer that came
    // from New_Block.
    return std::atomic_ref<u8>(*reinterpret_cast<u8*>(text - 1));
}

char* New_Block(const char* text) noexcept
{
    const std::size_t length = std::strlen(text);
    // The two extra bytes are the count in front and the terminator behind: "abc" takes 5 bytes.
    u8* block = static_cast<u8*>(Aligned_Alloc(length + 2));
    if (!block)
        return nullptr;
    block[0] = 1;
    std::memcpy(block + 1, text, length + 1);
    return reinterpret_cast<char*>(block + 1);
}

} // namespace

// Without memory m_text stays null, and Get_Message then answers with an empty string.
Exception::Exception(const char* text) : m_text(New_Block(text ? text : "")) {}

Exception::Exception(const Exception& other) : m_text(Share_Or_Copy(other.m_text)) {}

Exception& Exception::operator=(const Exception& other)
{
    if (this != &other) {
        char* shared = Share_Or_Copy(other.m_text);
        Release(m_text);
        m_text = shared;
    }
    return *this;
}

Exception::~Exception()
{
    Release(m_text);
}

const char* Exception::Text() const
{
    return m_text;
}

const char* Exception::Get_Message() const noexcept
{
    try {
        if (const char* text = Text())
            return text;
    } catch (...) {
    }
    return "";
}

char* Exception::Share_Or_Copy(char* text)
{
    if (!text)
        return nullptr;
    std::atomic_ref<u8> count = Count_Of(text);
    u8 seen = count.load(std::memory_order_relaxed);
    // A one-byte count would wrap after 255, so the next copy gets a block of its own instead. A
    // failed exchange reloads seen, and the limit is tested again.
    while (seen != 255)
        if (count.compare_exchange_weak(seen, static_cast<u8>(seen + 1), std::memory_order_relaxed))
            return text;
    return New_Block(text);
}

void Exception::Release(char* text) noexcept
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The allocation
    // starts at the count byte, hence text - 1.
    if (text && Count_Of(text).fetch_sub(1, std::memory_order_acq_rel) == 1)
        Aligned_Free(text - 1);
}

} // namespace JQZ_ORVO
