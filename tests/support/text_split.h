// A text cut at each occurrence of a separator, for tests that read files
// and printer output line by line.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The parts of text between the separators; a trailing empty part is kept.
inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace testing_support
