/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "platform/controller/ControllerBackend.h"

ControllerBackend::~ControllerBackend() = default;
