#include "platform/controller/WithheldCalls.h"

namespace {
// Scopes open on this thread; nested scopes withhold until the outermost ends.
thread_local int openScopes = 0;
} // namespace

WithheldCalls::WithheldCalls(bool withhold) : counted_(withhold)
{
    if (counted_)
        ++openScopes;
}

WithheldCalls::~WithheldCalls()
{
    if (counted_)
        --openScopes;
}

bool WithheldCalls::active()
{
    return openScopes > 0;
}
