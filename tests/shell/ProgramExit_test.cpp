// The program as the station starts it: the exit status tells whether it ran.

#include "platform/controller/ControllerTesting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>


#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef CORVANTA_PROGRAM

TEST(ProgramExit, AStartThatStopsEndsWithAFailureStatus)
{
    // A user word longer than the login record holds: the login check refuses, so
    // start-up stops before any window or controller link.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The refusal is told on standard error instead of a box that waits for a click.
    environment.insert(QStringLiteral("CORVANTA_UNATTENDED"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVANTA_PROGRAM),
                  QStringList{QString(60, QLatin1Char('u')), QStringLiteral("password")});
    ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    // The operator is told why (the login check's reason), not left with a silent exit.
    EXPECT_FALSE(program.readAllStandardError().trimmed().isEmpty());
}

namespace {
QString profileValue(const QString& profile, const QString& key)
{
    QFile file(profile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(key + QLatin1Char('=')))
            return text.mid(key.size() + 1);
    }
    return {};
}

// The program started as the station starts it, on a copy of the shipped profile in a
// home of its own; `prepare` runs in the child before the program does.
class StartedProgram
{
public:
    explicit StartedProgram(std::function<void()> prepare = {})
    {
        if (!home.isValid())
            return;
        profile = home.filePath(QStringLiteral("corvanta.ini"));
        const auto shipped = krm_test::shippedDataDir().parent_path() / "profile" / "corvanta.ini";
        if (!QFile::copy(QString::fromStdString(shipped.string()), profile))
            return;
        QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("CORVANTA_UNATTENDED"), QStringLiteral("1"));
        environment.insert(QStringLiteral("CORVANTA_PROFILE"), profile);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(environment);
        if (prepare)
            program.setChildProcessModifier(prepare);
        program.start(QStringLiteral(CORVANTA_PROGRAM), QStringList{});
    }
    ~StartedProgram()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    // Whether the first configuration came up: the hand-over then names the user.
    bool cameUp()
    {
        if (!program.waitForStarted(60000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (profileValue(profile, QStringLiteral("Default_Username")).isEmpty() && waited.elapsed() < 60000 &&
               program.state() == QProcess::Running)
            QThread::msleep(50);
        return !profileValue(profile, QStringLiteral("Default_Username")).isEmpty();
    }
    void signal(int number) { ::kill(static_cast<pid_t>(program.processId()), number); }
    bool ended(int ms = 60000) { return program.waitForFinished(ms); }
    // Every configuration file in the program's home.
    std::vector<std::string> configurationFiles() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path().toStdString()))
            if (entry.path().extension() == ".cvc")
                out.push_back(entry.path().string());
        return out;
    }

    QTemporaryDir home;
    QString profile;
    QProcess program;
};
} // namespace

// Told to end (the station shutting down, a service manager, Ctrl+C), the program
// ends as File > Exit does without its questions: a normal exit, and the login
// hand-over keys left empty as a clean exit leaves them. Nothing asks and nothing is
// written behind the operator's back: no configuration file appears.
TEST(ProgramExit, TheEndSignalEndsTheProgramCleanly)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(number));
        StartedProgram started;
        ASSERT_TRUE(started.cameUp()) << started.program.readAllStandardError().toStdString();
        started.signal(number);
        ASSERT_TRUE(started.ended()) << "the program did not end";
        EXPECT_EQ(started.program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(started.program.exitCode(), 0) << started.program.readAllStandardError().toStdString();
        EXPECT_TRUE(profileValue(started.profile, QStringLiteral("Default_Username")).isEmpty());
        EXPECT_TRUE(profileValue(started.profile, QStringLiteral("Default_Password")).isEmpty());
        EXPECT_EQ(started.configurationFiles(), std::vector<std::string>{});
    }
}

// Started under nohup (its hang-up set aside) or in the background of a shell (Ctrl+C
// set aside), the program keeps running when that signal comes; an end request still
// ends it. Before, every one of them ended the program.
TEST(ProgramExit, ASignalSetAsideByTheStarterStaysSetAside)
{
    StartedProgram started([] {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    });
    ASSERT_TRUE(started.cameUp()) << started.program.readAllStandardError().toStdString();
    started.signal(SIGHUP);
    started.signal(SIGINT);
    EXPECT_FALSE(started.ended(1500)) << "a signal set aside ended the program";
    started.signal(SIGTERM);
    ASSERT_TRUE(started.ended()) << "the program did not end";
    EXPECT_EQ(started.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(started.program.exitCode(), 0);
}

#endif
