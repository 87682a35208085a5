// Program entry: the application of the window layer, its message box as the operator
// messages (the start-up steps may speak before the application object exists), the
// application shell's view root for every configuration, then the program's body.
// On the simulated controller in run mode 3 the station's own panel stands beside the
// program, as the station's hardware panel and pod would.
#include "app/ProgramComposition.h"
#include "core/system/StartupTimer.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/winsupport/ArgumentSource.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// A request to end (the station shutting down, a service manager, Ctrl+C in the
// terminal) is written to a socket by the signal handler and read on the GUI thread,
// where the program ends as File > Exit does, without questions.
int endSignalSocket[2] = {-1, -1};

void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endSignalSocket[0], &byte, 1);
}

void watchEndSignals(QObject* parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endSignalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(endSignalSocket[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(endSignalSocket[1], &byte, 1);
        startup::requestEnd();
    });
    struct sigaction action{};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal the starter set aside stays set aside: under nohup a closed terminal's
    // hang-up, and Ctrl+C meant for a shell, do not end the program.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before{};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The words Qt took for itself (-platform, -style, ...) are not the program's.
    std::vector<std::string> words(argv, argv + argc);
    winsupport::setCommandLine(words);
    watchEndSignals(&app);
    ModalDriver::installQtAsOperatorMessages();
    program::compose();
    // The process ends with a failure code when start-up stopped.
    const int result = startup::runProgram();
    StationPanel::closeForProgram();
    return result == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
