// The program as the station starts it: the exit status tells whether it ran.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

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

#endif
