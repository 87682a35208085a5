#include "platform/viewutil/VPrinter.h"

#include "platform/viewutil/ModalDriver.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QDir>
#include <QStandardPaths>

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
    // A PDF that nobody named yet goes into the operator's documents folder,
    // named after the document.
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
        const QString doc = name_.isEmpty() ? QStringLiteral("document") : QString::fromStdU16String(name_.str());
        printer_->setOutputFileName(QDir(folder).filePath(doc + QStringLiteral(".pdf")));
    }
    return printer_->isValid() ? 1 : 0;
}

int VPrinter::setup(QWidget* parent) { return Modal::printerSetup(parent, *printer_); }

Text VPrinter::outputFile() const
{
    return printer_->outputFormat() == QPrinter::PdfFormat ? Text(printer_->outputFileName().toStdU16String()) : Text();
}

void VPrinter::printToFile(const Text& path)
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdU16String(path.str()));
}
