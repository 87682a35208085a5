// The one entry point of every benchmark program: a Qt application (offscreen unless
// QT_QPA_PLATFORM says otherwise), then the registered benchmarks. The offscreen
// platform's warnings that it cannot raise or activate a window are dropped: written
// inside a timing, they would be measured with it; every other message goes on as Qt
// writes it.
#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QtMessageHandler qtHandler = nullptr;

void benchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(benchMessages);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
