/*
 * Turns texts, numbers and choices into report lines and hands each one to the subclass through
 * emitLine, tagged with the current group level. The labelled forms first build the value's text,
 * then pass through label() and labelLine(), which pad the label to its column. Forms that take a
 * Number announce it through numberWritten before their line goes out. Indentation travels as a
 * level and becomes spaces only in indented().
 */
#include "platform/viewutil/ReportWriter.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void ReportWriter::writeText(int textId) { writeText(Text::resource(textId)); }

void ReportWriter::writeText(const Text& text) { emitLine({level_, text}); }

void ReportWriter::label(int labelWidth, unsigned labelId, const Text& value)
{
    emitLine({level_, labelLine(labelWidth, Text::resource(static_cast<int>(labelId)), value)});
}

void ReportWriter::writeText(int labelWidth, unsigned labelId, const Text& value) { label(labelWidth, labelId, value); }

void ReportWriter::writeText(int labelWidth, unsigned labelId, const Number& number)
{
    numberWritten(labelId, number);
    label(labelWidth, labelId, formatWithUnit(number));
}

void ReportWriter::writeText(int labelWidth, unsigned labelId, const OneOfList& choice)
{
    label(labelWidth, labelId, choice.getSelectedName());
}

void ReportWriter::writeText(int labelWidth, unsigned labelId, float value, const Text& text1, const Text& text2)
{
    Text v = formatFloat(value);
    // An empty text is skipped together with its space: 2.5 with "kN" and "" gives "2.5 kN".
    for (const Text* t : {&text1, &text2})
        if (!t->isEmpty())
            v.append(std::u16string_view(u" ")).append(*t);
    label(labelWidth, labelId, v);
}

void ReportWriter::writeConvText(int labelWidth, unsigned labelId, const Number& number)
{
    numberWritten(labelId, number);
    label(labelWidth, labelId, formatWithUnit(number));
}

void ReportWriter::writeConvText(int labelWidth, unsigned labelId, const Number& number, const Text& text)
{
    numberWritten(labelId, number);
    Text v = formatWithUnit(number);
    if (!text.isEmpty())
        v.append(std::u16string_view(u" ")).append(text);
    label(labelWidth, labelId, v);
}

void ReportWriter::writeConvText(int labelWidth, unsigned labelId, const Number& number1, const Text& text1,
                                 const Number& number2, const Text& text2)
{
    // Both numbers are announced under the one label id, in the order the line shows them.
    numberWritten(labelId, number1);
    numberWritten(labelId, number2);
    Text v = formatNumber(number1);
    if (!text1.isEmpty())
        v.append(std::u16string_view(u" ")).append(text1);
    // The texts name the unit of the pair ("-100 to 100 kN"); without one the second
    // number names its own.
    v.append(std::u16string_view(u" ")).append(text2.isEmpty() ? formatWithUnit(number2) : formatNumber(number2));
    if (!text2.isEmpty())
        v.append(std::u16string_view(u" ")).append(text2);
    label(labelWidth, labelId, v);
}

void ReportWriter::beginGroup() { ++level_; }

void ReportWriter::endGroup()
{
    // A surplus endGroup leaves the level at 0; a negative one would turn into a huge space count
    // in indented().
    if (level_ > 0)
        --level_;
}

void ReportWriter::blankLine() { emitLine({level_, Text()}); }

Text ReportWriter::formatFloat(double value, int digits)
{
    // C libraries differ in how they print these values, so the spelling is fixed here.
    if (!std::isfinite(value))
        return Text(std::isnan(value) ? u"nan" : value > 0 ? u"inf" : u"-inf");
    char buf[64];
    // Six digits turn 1234567 into "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.*g", std::clamp(digits, 1, 17), value);
    // Negative zero prints as "-0"; the report shows it without the sign.
    if (std::string_view(buf) == "-0")
        return Text(u"0");
    return Text::fromLatin1(buf);
}

Text ReportWriter::formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return formatFloat(value);
    // The largest double has 309 digits before the point; with sign, point, 12 decimals and
    // terminator that makes 324 characters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 12), value);
    return Text::fromLatin1(buf);
}

// In the number's governing unit: the report reads as the windows do.
Text ReportWriter::formatNumber(const Number& number) { return formatFloat(number.getDisplayValue()); }

Text ReportWriter::formatWithUnit(const Number& number)
{
    Text v = formatNumber(number);
    const Text unit = number.getUnit();
    if (!unit.isEmpty())
        v.append(std::u16string_view(u" ")).append(unit);
    return v;
}

Text ReportWriter::labelLine(int labelWidth, const Text& label, const Text& value)
{
    Text line = label;
    // A label that fills or overruns its column still gets one space: at width 10, a label of 4
    // gets 6 spaces and one of 12 gets 1.
    const int pad = labelWidth - label.length();
    line.append(Text(std::u16string(static_cast<size_t>(pad > 0 ? pad : 1), u' ')));
    line.append(value);
    return line;
}

Text ReportWriter::indented(const Line& line)
{
    // A blank line inside a group stays empty, without trailing spaces.
    if (line.text.isEmpty())
        return Text();
    return Text(std::u16string(static_cast<size_t>(line.level * kIndent), u' ')) + line.text;
}
