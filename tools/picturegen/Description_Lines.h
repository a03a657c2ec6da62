// Description_Lines: a picture description read line by line, each line as its words without the
// comment that '#' starts; lines without words are passed over, and an error names its line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace Picture_Gen {

class Description_Lines {
public:
    explicit Description_Lines(const std::string& text) : m_lines(text) {}

    /// The words of the next line that has any; false after the last line.
    bool Next(std::vector<std::string>& words);
    /// Sets error to why, on the line read last ("line N: why"); false, for the reader to return.
    bool Fail(const std::string& why, std::string& error) const;

private:
    std::istringstream m_lines;
    int m_number = 0;
};

} // namespace Picture_Gen
