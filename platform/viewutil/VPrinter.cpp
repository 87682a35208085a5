/*
 * One QPrinter is kept for the life of the object, and its output format and file name are the
 * state all the steps share. For a print, prepare() settles both, confirmOutput() may then change
 * the name, and reportOutput() reads it after printing. The name stays set afterwards, so the next
 * print starts from it.
 */
#include "platform/viewutil/VPrinter.h"

#include "platform/viewutil/ModalDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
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
        // The home folder stands in when the system names no documents folder or the named one
        // does not exist.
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
    // Setting the format outright makes the output a PDF even when the path does not end in .pdf.
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdU16String(path.str()));
}

namespace {
Text quoted(const QString& path) { return Text(u"\"") + Text(QDir::toNativeSeparators(path).toStdU16String()) + Text(u"\""); }
} // namespace

QString VPrinter::freeNameBeside(const QString& path)
{
    // The complete base name keeps inner dots: beside plan.v1.pdf the first try is "plan.v1
    // (2).pdf", then "plan.v1 (3).pdf". The name is only looked up, not reserved, so it is free
    // only at the moment of the check.
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool VPrinter::confirmOutput(QWidget* parent)
{
    const QString path = printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
    // Nothing can be overwritten when printing on a printer, with no file name, or when no such
    // file exists, so the operator is not asked.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    const QString beside = freeNameBeside(path);
    const Text text = Text(u"An earlier printout is in ") + quoted(path) +
                      Text(u".\n\nYes replaces it; No keeps it and prints into ") + quoted(beside) +
                      Text(u"; Cancel prints nothing.");
    switch (Modal::yesNoCancel(parent, text, name_)) {
    case 1:
        return true;
    case 2:
        // The new name is stored in the printer, so both the print and the later report use it;
        // prepare() keeps it too, as it fills in only an empty name.
        printer_->setOutputFileName(beside);
        return true;
    // Any answer other than Yes or No counts as Cancel, and the earlier file stays untouched.
    default:
        return false;
    }
}

void VPrinter::reportOutput(QWidget* parent, bool printed)
{
    const QString path = printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
    // Only success on a printer is silent; a failure there is still reported, without a path.
    if (path.isEmpty() && printed)
        return;
    if (printed) {
        Modal::messageBox(parent, Text(u"The printout was written to ") + quoted(path) + Text(u"."), name_,
                          MessageBoxFlags::Ok | MessageBoxFlags::IconInformation);
        return;
    }
    Text text = Text::resource(1324);
    if (!path.isEmpty())
        text = text + Text(u" ") + quoted(path);
    Modal::messageBox(parent, text, name_, MessageBoxFlags::Ok | MessageBoxFlags::IconStop);
}
