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
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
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
} // namespace

// Told to end (the station shutting down, a service manager, Ctrl+C), the program
// ends as File > Exit does without its questions: a normal exit, and the login
// hand-over keys left empty as a clean exit leaves them.
TEST(ProgramExit, TheEndSignalEndsTheProgramCleanly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString profile = home.filePath(QStringLiteral("corvanta.ini"));
    const auto shipped = krm_test::shippedDataDir().parent_path() / "profile" / "corvanta.ini";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(shipped.string()), profile));
    QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CORVANTA_UNATTENDED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CORVANTA_PROFILE"), profile);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVANTA_PROGRAM), QStringList{});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

    // The first configuration is open once the hand-over names the user.
    QElapsedTimer waited;
    waited.start();
    while (profileValue(profile, QStringLiteral("Default_Username")).isEmpty() && waited.elapsed() < 60000 &&
           program.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_FALSE(profileValue(profile, QStringLiteral("Default_Username")).isEmpty())
        << program.readAllStandardError().toStdString();

    program.terminate(); // SIGTERM
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(profileValue(profile, QStringLiteral("Default_Username")).isEmpty());
    EXPECT_TRUE(profileValue(profile, QStringLiteral("Default_Password")).isEmpty());
}

#endif
