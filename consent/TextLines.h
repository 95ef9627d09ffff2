#pragma once

#include <string_view>

namespace vorlix {

// Calls `visit(line, number)` for each line of `text`, cut at line feeds (the line
// separator of the game's text files), numbered from 1; a carriage return stays in its line.
template <typename F>
void ForEachLine(std::string_view text, F&& visit) {
    std::size_t pos = 0;
    int number = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        visit(text.substr(pos, end - pos), ++number);
        pos = end + 1;
    }
}

}  // namespace vorlix
