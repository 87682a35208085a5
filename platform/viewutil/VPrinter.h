#pragma once
// VPrinter: a printer kept by a window between prints: its document name and the
// settings of the printer set-up dialog. Printing to a file makes a PDF; the
// operator is asked before an earlier printout is replaced and told where each
// printout went.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <memory>

class QPrinter;
class QString;
class QWidget;

class VPrinter : public VObject
{
    CV_CLASS(VPrinter)
public:
    VPrinter();
    explicit VPrinter(const Text& documentName);
    ~VPrinter() override;

    // Gets the printer ready to print: the system's default printer, or a PDF file
    // when the system has none (in the documents folder unless a name was given);
    // 0 when there is nothing to print on.
    int prepare();
    // Where a PDF goes; empty when printing on a printer.
    Text outputFile() const;
    // The printer set-up dialog over `parent`; nonzero when accepted.
    int setup(QWidget* parent);
    // Prints to the PDF file `path` instead of a printer.
    void printToFile(const Text& path);

    // Before a print into a file: when the file exists already, asks the operator over
    // `parent` whether to replace that earlier printout (Yes), write a new file beside
    // it (No; the printer then prints to the new file) or print nothing (Cancel: false).
    bool confirmOutput(QWidget* parent);
    // After a print: tells the operator over `parent` which file the printout went to
    // (nothing when it went to a printer), or, when `printed` is false, that it could
    // not be written there.
    void reportOutput(QWidget* parent, bool printed);
    // The first name "<name> (n).<suffix>" beside `path` that no file has.
    static QString freeNameBeside(const QString& path);

    QPrinter& printer() { return *printer_; }
    const Text& documentName() const { return name_; }

private:
    Text name_;
    std::unique_ptr<QPrinter> printer_;
};
