#pragma once
// The program's string table: every numbered text (messages, captions, labels,
// formats), compiled into the program.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace StringTable {

// The text of entry `id`, or none when the table has no such entry.
std::optional<std::u16string_view> find(int id);

// Every entry, in ascending number order.
const std::vector<std::pair<int, std::u16string_view>>& entries();

} // namespace StringTable
