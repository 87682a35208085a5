// Report lines of the object model: a named object writes its name, a list writes a
// blank line before each item, the load-path-stiffness set its labelled line.

#include "core/objects/LoadPathStiffness.h"
#include "core/objects/MutexGenList.h"
#include "platform/viewutil/KRMPort.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

namespace {

std::vector<std::u16string> texts(const KRMPort& port)
{
    std::vector<std::u16string> out;
    for (const ReportWriter::Line& line : port.lines())
        out.push_back(line.text.str());
    return out;
}

TEST_F(ObjectModelTest, ListReportsEachItemAfterABlankLine)
{
    doubles::TestItem a(system.get(), u"Alpha");
    doubles::TestItem b(system.get(), u"Beta");
    MutexGenList list(u"Scope List");
    list.addItem(u"Alpha", &a);
    list.addItem(u"Beta", &b);
    KRMPort port;
    EXPECT_EQ(list.printToPort(port), 2);
    EXPECT_EQ(texts(port), (std::vector<std::u16string>{u"", u"Alpha", u"", u"Beta"}));
}

TEST_F(ObjectModelTest, StiffnessReportLineHasItsLabelColumn)
{
    LoadPathStiffness lps(system.get());
    KRMPort port;
    lps.printToPort(port);
    ASSERT_EQ(port.lines().size(), 1u);
    EXPECT_EQ(port.lines()[0].text.str(), ReportWriter::labelLine(27, u"Load Path Stiffness Set", u"<<No Correction>>").str());
}

} // namespace
