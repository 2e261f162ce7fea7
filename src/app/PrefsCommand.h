#pragma once
// "match3 prefs ...": looks at and edits the saved settings and records, for support and tests.
#include <ostream>
#include <string>
#include <vector>

// args are the words after "prefs". Returns the exit status: 0 done, 1 the store or the key
// said no (nothing changed), 2 the words do not make a command (nothing changed).
int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
