#pragma once
// Where GetArguments takes the command line from: the process (/proc/self/cmdline),
// or, for tests, a list of words given here.

#include <optional>
#include <string>
#include <vector>

namespace winsupport {

void setCommandLine(std::optional<std::vector<std::string>> words);
std::vector<std::string> commandLine();

} // namespace winsupport
