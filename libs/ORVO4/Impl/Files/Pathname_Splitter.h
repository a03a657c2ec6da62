// Pathname_Splitter: walks the components of a "/" path; empty ones come from "/" and "//".
#pragma once

#include <string>

namespace JQZ_ORVO {

class Pathname_Splitter {
public:
    explicit Pathname_Splitter(const char* path) : m_text(path)
    {
        for (char& c : m_text)
            if (c == '/')
                c = '\0';
    }
    /// True when every component has been read.
    bool At_End() const { return m_position >= m_text.size(); }
    /// The current component.
    const char* Current() const { return m_text.c_str() + m_position; }
    /// Moves past the current component.
    void Advance() { m_position += std::char_traits<char>::length(Current()) + 1; }

private:
    std::string m_text; // the path with every "/" a zero byte
    std::size_t m_position = 0;
};

} // namespace JQZ_ORVO
