// Test entry: one headless Qt application for the whole run, so that timers,
// posted events and windows behave as in the program. Every operator message goes to a
// scripted operator with an empty script: a message no test expected fails that test
// instead of opening a box that nobody answers.
#include "tests/support/ScriptedOperator.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // The tests' data files and a runtime folder of the build's own, however the
    // program is started (ctest, by hand, a script).
    if (qgetenv("CORVANTA_TEST_DATA").isEmpty())
        qputenv("CORVANTA_TEST_DATA", QByteArray(CORVANTA_TEST_DATA_DIR));
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty())
        qputenv("XDG_RUNTIME_DIR", QByteArray(CORVANTA_TEST_RUNTIME_DIR));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedOperator failOnAnyMessage;
    return RUN_ALL_TESTS();
}
