// The message-log viewer: follows the log file named by its argument.
#include "tools/logviewer/LogViewer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LogViewer viewer(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    viewer.show();
    return QApplication::exec();
}
