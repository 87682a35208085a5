#pragma once
// QtModalDriver: the ordinary modal driver, showing Qt's message boxes and
// dialogs over the given parent.

#include "platform/viewutil/ModalDriver.h"

#include <QString>

class QtModalDriver : public ModalDriver
{
public:
    int run(ModalRequest& request) override;

    // "Corvanta (*.cvc)|*.cvc|Text (*.txt)|*.txt" as Qt's "Corvanta (*.cvc);;Text (*.txt)".
    static QString qtFilter(const Text& filter);
    // The extension of the filter's first pattern ("cvc"), for a save dialog's default suffix.
    static QString defaultSuffix(const Text& filter);
};
