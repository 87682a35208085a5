#pragma once
// LogViewer: the message-log viewer's window. It shows the log file and follows
// it: lines appended to the file appear as they are written; a file started afresh
// is shown again from its beginning.

#include <QFile>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class LogViewer : public QPlainTextEdit
{
public:
    explicit LogViewer(const QString& path, int pollMs = 500);

    // Reads what was appended since the last look.
    void poll();

private:
    QString path_;
    qint64 offset_ = 0;
    QTimer timer_;
};
