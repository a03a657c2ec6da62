// Language text blocks, big-endian as the tag database reads them.
#include "Text_Block_Writer.h"

namespace JQZ_Packer {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

// Appends one entry to what `block` already holds: id (4 bytes), span count (2), start and end of
// each span (2 each), then the text and, if asked, a zero byte. Bytes are pushed highest first, so
// the result is the same on every host.
void Append_Raw_Text_Entry(std::vector<u8>& block, u32 id, const std::vector<Text_Span>& spans,
                           const std::string& text, bool zero_byte)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        block.push_back(u8(id >> shift));
    const u16 count = u16(spans.size());
    block.push_back(u8(count >> 8));
    block.push_back(u8(count));
    for (const Text_Span& span : spans) {
        block.push_back(u8(span.first >> 8));
        block.push_back(u8(span.first));
        block.push_back(u8(span.second >> 8));
        block.push_back(u8(span.second));
    }
    block.insert(block.end(), text.begin(), text.end());
    if (zero_byte)
        block.push_back(0);
}

void Append_Text_Entry(std::vector<u8>& block, u32 id, const std::string& text)
{
    std::vector<Text_Span> spans;
    size_t from = 0;
    for (;;) {
        const size_t open = text.find("<<", from);
        if (open == std::string::npos)
            break;
        const size_t close = text.find(">>", open + 2);
        if (close == std::string::npos)
            break;
        // The end lies just past the ">>": "Hello <<CONTROL_JUMP>>!" gives (6, 22). The marks stay
        // in the text, and a "<<" that is never closed gets no span.
        spans.emplace_back(u16(open), u16(close + 2));
        from = close + 2;
    }
    Append_Raw_Text_Entry(block, id, spans, text);
}

} // namespace JQZ_Packer
