/*
 * Passes report lines to a QSaveFile between open and close. One short write sets failed_, after
 * which emitLine drops every line and close cancels instead of committing.
 */
#include "platform/viewutil/KRMFile.h"

#include <QSaveFile>

KRMFile::KRMFile() = default;

KRMFile::~KRMFile()
{
    if (file_)
        file_->cancelWriting();
}

bool KRMFile::open(const Text& path)
{
    if (file_)
        file_->cancelWriting();
    file_ = std::make_unique<QSaveFile>(QString::fromStdU16String(path.str()));
    failed_ = false;
    // An empty path also clears file_, so isOpen answers false and emitLine does nothing.
    if (path.isEmpty() || !file_->open(QIODevice::WriteOnly)) {
        file_.reset();
        return false;
    }
    return true;
}

bool KRMFile::isOpen() const { return file_ != nullptr; }

void KRMFile::emitLine(const Line& line)
{
    if (!file_ || failed_)
        return;
    const std::string utf8 = indented(line).toUtf8() + "\n";
    // Sizes are UTF-8 bytes, not characters.
    if (file_->write(utf8.data(), static_cast<qint64>(utf8.size())) != static_cast<qint64>(utf8.size()))
        failed_ = true;
}

bool KRMFile::close()
{
    if (!file_)
        return false;
    bool ok = !failed_;
    if (ok)
        ok = file_->commit();
    else
        file_->cancelWriting();
    file_.reset();
    return ok;
}
