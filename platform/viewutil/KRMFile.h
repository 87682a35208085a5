#pragma once
// KRMFile: the report written to a text file: UTF-8, one line per report line,
// each ended by a line feed, groups indented by spaces. The file appears only
// when close() succeeds: until then the lines go to a temporary file beside it,
// so a failed or abandoned report never replaces a good file with a partial one.

#include "platform/viewutil/ReportWriter.h"

#include <memory>

class QSaveFile;

class KRMFile : public ReportWriter
{
public:
    KRMFile();
    // Abandons a report not closed: the target stays as it was.
    ~KRMFile() override;

    // Starts the report for `path`; false when the file cannot be written there.
    bool open(const Text& path);
    bool isOpen() const;
    // Writes the report to its file; false when that failed (nothing replaced).
    bool close();

protected:
    void emitLine(const Line& line) override;

private:
    std::unique_ptr<QSaveFile> file_;
    bool failed_ = false;
};
