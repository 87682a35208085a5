/*
 * Sends one sample report through the ReportWriter interface to a text file and to an in-memory
 * port, and checks the result. The file test compares the whole text byte for byte. The window
 * test sets the view's lines against a port filled directly, then prints the same view to a PDF.
 * The rest covers files that are abandoned or cannot be opened, and how numbers become text.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/TextView.h"
#include "platform/viewutil/TextViewManager.h"
#include "platform/viewutil/VPrinter.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small report, written the same way to any writer.
void writeReport(ReportWriter& w)
{
    Number gain(Text(u"Gain"), 2.5f);
    Number lag(Text(u"Lag"), 0.125f);
    GenList items;
    items.addItem(Text(u"Off"), nullptr);
    items.addItem(Text(u"High"), nullptr);
    OneOfList state;
    // The second argument selects the starting item by zero-based index: 1 gives "High", which the
    // expected text shows.
    state.setList(&items, 1);

    w.writeText(2134); // "Corvanta Configuration File"
    w.blankLine();
    // The first number is the label's column width: "Configuration File Name" has 23 characters,
    // so four spaces bring the value to column 27.
    w.writeText(27, 2131, Text(u"/data/test.cvc"));
    w.writeText(5, 2045, Text(u"x")); // a label wider than its column
    w.blankLine();
    w.writeText(Text(u"Channel 1"));
    w.beginGroup();
    // "Software Version" has 16 characters and overruns its 12 columns; the label is kept whole
    // and one space still parts it from the value.
    w.writeText(12, 2132, gain);
    w.writeText(12, 2132, state);
    w.writeText(12, 2132, 1.5e-7f, Text(u"V"), Text(u"rms"));
    w.writeConvText(12, 2132, gain, Text(u"mm"), lag, Text(u"s"));
    // Each open group indents by four spaces, so the line inside this second one starts after
    // eight.
    w.beginGroup();
    w.writeText(Text(u"nested"));
    w.endGroup();
    w.endGroup();
    w.endGroup(); // one too many does no harm
    // Expected at the left margin, which shows that the surplus endGroup did not push the depth
    // below zero.
    w.writeText(Text(u"end"));
}

// Feeds a text view the sample report followed by a chosen number of numbered lines, so a test can
// make the text as long as it needs.
class Lines : public TextViewManager
{
public:
    int writeText(KRMPort& port) override
    {
        writeReport(port);
        for (int i = 0; i < lines; ++i)
            port.writeText(Text::fromUtf8("line " + std::to_string(i)));
        return 1;
    }
    int lines = 0;
};

} // namespace

TEST(Report, TextFileHoldsExactlyTheReportLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    KRMFile file;
    ASSERT_TRUE(file.open(Text(path.toStdU16String())));
    writeReport(file);
    // The file must be closed before it is read back: without a successful close, the target keeps
    // its earlier contents, as the next test shows.
    ASSERT_TRUE(file.close());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    const char* expected = "Corvanta Configuration File\n"
                           "\n"
                           "Configuration File Name    /data/test.cvc\n"
                           "4.0C x\n"
                           "\n"
                           "Channel 1\n"
                           "    Software Version 2.5\n"
                           "    Software Version High\n"
                           "    Software Version 1.5e-07 V rms\n"
                           "    Software Version 2.5 mm 0.125 s\n"
                           "        nested\n"
                           "end\n";
    EXPECT_EQ(text.toStdString(), expected);
}

TEST(Report, AbandonedOrUnwritableFileLeavesNothingHalfWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    {
        // The inner scope closes this QFile, so "good" is on disk before the writer opens the same
        // path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("good\n");
    }
    {
        KRMFile file;
        ASSERT_TRUE(file.open(Text(path.toStdU16String())));
        writeReport(file);
        // destroyed without close: abandoned
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("good\n"));

    KRMFile nowhere;
    EXPECT_FALSE(nowhere.open(Text(dir.filePath(QStringLiteral("missing/dir/x.txt")).toStdU16String())));
    // Closing after a failed open also reports failure, so a caller that checks only close still
    // learns that nothing was written.
    EXPECT_FALSE(nowhere.close());
    EXPECT_FALSE(nowhere.open(Text()));
}

TEST(Report, FloatFormatting)
{
    struct Case { double v; int digits; const char16_t* text; };
    // The digits are significant digits, not decimals: 123456789 at six becomes 1.23457e+08, and
    // 1/3 at three becomes 0.333. Trailing zeros are dropped, and negative zero loses its sign.
    const Case cases[] = {{2.5, 6, u"2.5"},   {0.1, 6, u"0.1"},        {1e-7, 6, u"1e-07"}, {123456789.0, 6, u"1.23457e+08"},
                          {-0.0, 6, u"0"},    {100, 3, u"100"},        {1.0 / 3, 3, u"0.333"}};
    for (const Case& c : cases)
        EXPECT_EQ(ReportWriter::formatFloat(c.v, c.digits), Text(c.text)) << c.v;
    EXPECT_EQ(ReportWriter::formatFixed(2.5, 3), Text(u"2.500"));
    // 1e300 has 301 digits before the point, so with two decimals the text runs to 304 characters
    // and must not be cut to a short buffer.
    EXPECT_EQ(ReportWriter::formatFixed(1e300, 2).length() > 300, true);
    EXPECT_EQ(ReportWriter::formatFloat(std::numeric_limits<double>::infinity()), Text(u"inf"));
}

TEST(Report, PortPrintsAPdfAndTheTextWindowShowsTheSameLines)
{
    Lines manager;
    manager.lines = 200; // several pages
    TextView view(&manager, VFrame(10, 10, 300, 200));
    view.resetView();
    KRMPort reference;
    writeReport(reference);
    // Asserted rather than expected, because the loop below indexes the view's lines by the
    // reference's count.
    ASSERT_EQ(view.port().lines().size(), reference.lines().size() + 200);
    for (size_t i = 0; i < reference.lines().size(); ++i)
        EXPECT_EQ(ReportWriter::indented(view.port().lines()[i]), ReportWriter::indented(reference.lines()[i]));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    VPrinter printer(Text(u"Corvanta Configuration"));
    printer.printToFile(Text(pdf.toStdU16String()));
    ASSERT_TRUE(view.paintToPrinter(printer));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "/Page" keeps the "/Pages" tree node out of the count; the three
    // variants allow for different separators.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "200 lines take more than one page";
    view.show();
    view.grab(); // paints the text window through the same routine
}
