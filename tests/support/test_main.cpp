// Test entry: one headless Qt application for the whole run, so that timers,
// posted events and windows behave as in the program. Every operator message goes to a
// scripted operator with an empty script: a message no test expected fails that test
// instead of opening a box that nobody answers.
//
// The run keeps to itself: it has a home and configuration folders of its own (a
// temporary folder removed at the end), so nothing a test writes by default (the
// profile, printouts, settings) lands in the user's home. It also chooses its font,
// DejaVu (fonts-dejavu-core, which scripts/install-deps installs), so that what a
// window measures does not depend on the fonts a machine happens to have.
#include "tests/support/ScriptedOperator.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
// The fonts of the test run: the application's font, and the faces the program
// asks for by generic name.
const char* const kSansFace = "DejaVu Sans";
const char* const kMonoFace = "DejaVu Sans Mono";
const char* const kSerifFace = "DejaVu Serif";
constexpr int kPointSize = 9;

void useOwnHome(const QTemporaryDir& home)
{
    const QByteArray path = QDir(home.path()).absolutePath().toLocal8Bit();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_STATE_HOME", path + "/.local/state");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    // A profile named by the caller would be the user's: the run uses its own.
    qunsetenv("CORVANTA_PROFILE");
}

// False (and says why) when the test font is not installed.
bool useTestFonts()
{
    const QFont font(QString::fromLatin1(kSansFace), kPointSize);
    if (QFontInfo(font).family() != QString::fromLatin1(kSansFace)) {
        std::fprintf(stderr, "The tests need the font %s (package fonts-dejavu-core; scripts/install-deps).\n",
                     kSansFace);
        return false;
    }
    QApplication::setFont(font);
    for (const char* generic : {"Sans Serif", "sans-serif", "Sans"})
        QFont::insertSubstitution(QString::fromLatin1(generic), QString::fromLatin1(kSansFace));
    for (const char* generic : {"Monospace", "monospace", "Mono"})
        QFont::insertSubstitution(QString::fromLatin1(generic), QString::fromLatin1(kMonoFace));
    for (const char* generic : {"Serif", "serif"})
        QFont::insertSubstitution(QString::fromLatin1(generic), QString::fromLatin1(kSerifFace));
    return true;
}
} // namespace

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
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvanta-test-home-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "No temporary folder for the tests' home.\n");
        return 1;
    }
    useOwnHome(home);
    QApplication app(argc, argv);
    if (!useTestFonts())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    ScriptedOperator failOnAnyMessage;
    return RUN_ALL_TESTS();
}
