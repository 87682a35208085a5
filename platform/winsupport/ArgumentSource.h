#pragma once
// Where GetArguments takes the command line from: the process (/proc/self/cmdline),
// or, for tests, a list of words given here. Also why a login check refused.

#include <optional>
#include <string>
#include <vector>

namespace winsupport {

void setCommandLine(std::optional<std::vector<std::string>> words);
std::vector<std::string> commandLine();

// Why the last login check refused (empty when it did not): words for the operator.
std::u16string loginRefusal();

} // namespace winsupport
