#pragma once
// 5 x 5 boards, written as text, that the swipe, motion and hint tests share. No line stands
// on any of them.
#include <string>
#include <vector>

namespace smallboards {
// Centre (2,2) is B with F above, A below, E to the left and C to the right; none of these
// swaps makes a line. (4,0) and (4,1) are both E.
inline const std::vector<std::string> kQuiet = {
    "BACEA",
    "FCFFB",
    "BEBCB",
    "EDADE",
    "DECAE",
};

// Swapping (2,2) with (2,1) makes AAA in row 2 and BBB in row 1.
inline const std::vector<std::string> kTwoLines = {
    "CFABF",
    "EDBCB",
    "AABDE",
    "BBAAF",
    "FCDFB",
};
}  // namespace smallboards
