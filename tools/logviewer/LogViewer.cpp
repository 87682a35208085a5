/*
 * The constructor and then a timer call poll(), which reopens the file and appends the complete
 * lines found past offset_. That offset counts the bytes already consumed, so it moves only past a
 * newline.
 */
#include "tools/logviewer/LogViewer.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QScrollBar>

LogViewer::LogViewer(const QString& path, int pollMs) : path_(path)
{
    setReadOnly(true);
    setMaximumBlockCount(10000);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWindowTitle(path.isEmpty() ? QStringLiteral("Message Log") : QStringLiteral("Message Log - ") + path);
    resize(720, 420);
    if (path_.isEmpty())
        setPlainText(QStringLiteral("No message-log file is being written."));
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(pollMs);
    poll();
}

void LogViewer::poll()
{
    if (path_.isEmpty())
        return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() < offset_) {
        // The log was started afresh.
        clear();
        offset_ = 0;
    }
    if (file.size() == offset_ || !file.seek(offset_))
        return;
    const QByteArray added = file.readAll();
    // Only whole lines; the rest is read once its line is complete.
    const qsizetype end = added.lastIndexOf('\n');
    if (end < 0)
        return;
    // With offset_ 100 and "ab\ncd" read, end is 2, offset_ becomes 103, and "cd" is read again
    // next time.
    offset_ += end + 1;
    QScrollBar* bar = verticalScrollBar();
    // Measured before appending, which can raise the maximum; a reader who has scrolled up is not
    // pulled down.
    const bool atEnd = bar->value() == bar->maximum();
    for (const QByteArray& line : added.left(end).split('\n'))
        appendPlainText(QString::fromUtf8(line));
    if (atEnd)
        bar->setValue(bar->maximum());
}
