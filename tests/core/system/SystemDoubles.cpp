#include "tests/core/system/SystemFixture.h"

namespace sysdoubles {
CV_REGISTER(Held, KRMValidObject)
CV_REGISTER(Holder, KRMSysObject)
} // namespace sysdoubles
