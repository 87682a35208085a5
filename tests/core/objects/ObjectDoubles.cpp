#include "tests/core/objects/ObjectDoubles.h"

namespace doubles {
CV_REGISTER(TestItem, KRMValidObject)
CV_REGISTER(ControlMode, KRMValidObject)
CV_REGISTER(ErrorCtrlMode, ControlMode)
CV_REGISTER(PIDF, ErrorCtrlMode)
CV_REGISTER(CASC, ErrorCtrlMode)
CV_REGISTER(CLC, ControlMode)
CV_REGISTER(ControlChannel, KRMValidObject)
CV_REGISTER(InputSignal, KRMValidObject)
CV_REGISTER(Meter, KRMValidObject)
CV_REGISTER(PaneModel, KRMValidObject)
} // namespace doubles
