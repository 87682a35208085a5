#pragma once
// VPrinter: a printer kept by a window between prints: its document name and the
// settings of the printer set-up dialog. Printing to a file makes a PDF.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <memory>

class QPrinter;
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

    QPrinter& printer() { return *printer_; }
    const Text& documentName() const { return name_; }

private:
    Text name_;
    std::unique_ptr<QPrinter> printer_;
};
