/*
 * Checks how a table of numbered calculations is defined and run tick by tick. Each test defines
 * equations, passes input and constant sources to evaluate, and reads the results by slot number.
 * Results stay in the table between ticks, which is what later slots, held values and refused
 * definitions depend on.
 */
#include "platform/controller/CalculationTable.h"

#include <gtest/gtest.h>

namespace {

// Input 3 is the load, input 5 the divisor and constant 2 is 2.5; others read 0. The sources
// capture this object, so a changed member counts at the next evaluate.
struct Stand
{
    double load = 80.0;
    double divisor = 2.0;
    CalculationTable::Sources sources()
    {
        return {[this](int channel) { return channel == 3 ? load : channel == 5 ? divisor : 0.0; },
                [](int number) { return number == 2 ? 2.5 : 0.0; }};
    }
};

} // namespace

TEST(CalculationTable, RunsInSlotOrderALaterCalculationIsReadFromTheTickBefore)
{
    CalculationTable table;
    Stand stand;
    ASSERT_TRUE(table.define(1, "=I03 * V02 + 0.5"));
    ASSERT_TRUE(table.define(2, "=C01 + C03"));   // C03 comes after it
    ASSERT_TRUE(table.define(3, "=C01 * 2"));
    // Slot 1 gives 80 * 2.5 + 0.5 = 200.5, slot 2 adds 0 for C03, and slot 3 doubles slot 1 to
    // 401.
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 200.5f);
    EXPECT_FLOAT_EQ(table.value(3), 401.0f);
    EXPECT_FLOAT_EQ(table.value(2), 200.5f) << "C03 had no value yet";
    stand.load = 40.0;
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 100.5f);
    EXPECT_FLOAT_EQ(table.value(2), 100.5f + 401.0f) << "C01 of this tick, C03 of the tick before";
}

TEST(CalculationTable, HoldsTheLastFiniteValueOnADivisionByZero)
{
    CalculationTable table;
    Stand stand;
    ASSERT_TRUE(table.define(1, "=I03 / I05"));
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 40.0f);
    stand.divisor = 0.0;
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 40.0f) << "held";
    stand.divisor = 4.0;
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 20.0f) << "and it follows again";
    // A result beyond single precision is not finite either.
    ASSERT_TRUE(table.define(2, "=exp(100)"));
    // exp(100) is about 2.7e43, finite as a double but above the float limit of about 3.4e38.
    table.evaluate(2, stand.sources());
    EXPECT_FLOAT_EQ(table.value(2), 0.0f) << "no finite value yet";
}

TEST(CalculationTable, RefusesWhatTheControllerDoesNotHaveAndKeepsTheEquationInForce)
{
    CalculationTable table;
    Stand stand;
    ASSERT_TRUE(table.define(1, "=I03"));
    std::string why;
    // Numbers just outside the ranges, then a malformed expression; slot 1 must keep "=I03"
    // through them all.
    for (const char* code : {"=I64", "=C09", "=C00", "=V17", "=V00", "=I03 * * 2"}) {
        EXPECT_FALSE(table.define(1, code, &why)) << code;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(table.define(9, "=1"));
    EXPECT_FALSE(table.define(0, "=1"));
    table.evaluate(stand.sources());
    EXPECT_FLOAT_EQ(table.value(1), 80.0f) << "the refused texts changed nothing";
    // An empty text removes the equation.
    ASSERT_TRUE(table.define(1, ""));
    EXPECT_FALSE(table.defined(1));
    EXPECT_FALSE(table.anyDefined());
}
