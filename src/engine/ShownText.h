#pragma once
// Stored text as the support commands show it on a terminal: control characters (C0, DEL, C1)
// and bytes that are not UTF-8 as \xNN, so that a stored name or value can neither move the
// cursor nor break the line; every other character as it is.
#include <cstddef>
#include <string>

struct ShownPiece {
    std::string text;     // what is shown
    std::size_t columns;  // its width: 1 for a character, the escape's length otherwise
    std::size_t bytes;    // how much of the stored text it stands for
};
// The piece that starts at text[at] (at < text.size()).
ShownPiece NextShownPiece(const std::string& text, std::size_t at);
