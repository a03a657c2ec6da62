// Description_Lines: see Description_Lines.h.
#include "Description_Lines.h"

namespace Picture_Gen {

// Passes over lines until one has words left once its comment is cut; blank lines are counted too,
// so Fail names the line as an editor shows it.
bool Description_Lines::Next(std::vector<std::string>& words)
{
    words.clear();
    std::string line;
    while (words.empty() && std::getline(m_lines, line)) {
        ++m_number;
        // Without a '#', find gives npos and substr keeps the whole line.
        std::istringstream in(line.substr(0, line.find('#')));
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    return !words.empty();
}

bool Description_Lines::Fail(const std::string& why, std::string& error) const
{
    error = "line " + std::to_string(m_number) + ": " + why;
    return false;
}

} // namespace Picture_Gen
