#include "platform/viewutil/VPrinter.h"

#include "platform/viewutil/ModalDriver.h"

#include <QPrinter>
#include <QPrinterInfo>

CV_REGISTER(VPrinter, VObject)

VPrinter::VPrinter() : VPrinter(Text()) {}

VPrinter::VPrinter(const Text& documentName)
    : name_(documentName), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    printer_->setDocName(QString::fromStdU16String(documentName.str()));
}

VPrinter::~VPrinter() = default;

int VPrinter::prepare()
{
    // Without a printer of the system, printing goes to a PDF file: the set-up
    // dialog then asks for its name.
    if (printer_->outputFormat() == QPrinter::NativeFormat && QPrinterInfo::availablePrinters().isEmpty())
        printer_->setOutputFormat(QPrinter::PdfFormat);
    return printer_->isValid() ? 1 : 0;
}

int VPrinter::setup(QWidget* parent) { return Modal::printerSetup(parent, *printer_); }

void VPrinter::printToFile(const Text& path)
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdU16String(path.str()));
}
