/*
 * Holds one program-wide limit, set while an instance lives; being optional, it tells a limit of 0
 * from none.
 */
#include "platform/winkit/VArchiveWriteFailure.h"

#include <optional>

namespace {
std::optional<std::size_t> writeRoom;
}

VArchiveWriteFailure::VArchiveWriteFailure(std::size_t bytes)
{
    writeRoom = bytes;
}

VArchiveWriteFailure::~VArchiveWriteFailure()
{
    writeRoom.reset();
}

bool VArchiveWriteFailure::limit(std::size_t& bytes)
{
    if (!writeRoom)
        return false;
    bytes = *writeRoom;
    return true;
}
