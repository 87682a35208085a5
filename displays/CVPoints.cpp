/*
 * Registers the trace class under its XYData base and defines its destructor.
 */
#include "displays/CVPoints.h"

CV_REGISTER(CVPoints, XYData)

CVPoints::~CVPoints() = default;
