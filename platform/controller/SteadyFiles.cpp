/*
 * Counts nesting per thread; the outermost object draws a process-wide number that nested ones
 * share until it ends.
 */
#include "platform/controller/SteadyFiles.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> lastScope{0};
thread_local std::uint64_t scope = 0;
thread_local int depth = 0;
} // namespace

SteadyFiles::SteadyFiles()
{
    if (depth++ == 0)
        scope = lastScope.fetch_add(1) + 1;
}

SteadyFiles::~SteadyFiles()
{
    if (--depth == 0)
        scope = 0;
}

std::uint64_t SteadyFiles::current()
{
    return scope;
}
