#pragma once
// ReportWriter: what KRMPort (printer and screen) and KRMFile (text file) share:
// the report's lines, written through the same operations so that every report
// routine writes identical lines to both. Groups indent the lines written
// inside them; a label and value line puts the label in a column of the given
// width (in characters) and the value after it.

#include "platform/parameters/Text.h"

#include <vector>

class Number;
class OneOfList;

class ReportWriter
{
public:
    // Characters of indentation per group level.
    static constexpr int kIndent = 4;

    struct Line
    {
        int level = 0;
        Text text;
    };

    virtual ~ReportWriter() = default;

    void writeText(int textId);
    void writeText(const Text& text);
    void writeText(int labelWidth, unsigned labelId, const Text& value);
    void writeText(int labelWidth, unsigned labelId, const Number& number);
    void writeText(int labelWidth, unsigned labelId, const OneOfList& choice);
    void writeText(int labelWidth, unsigned labelId, float value, const Text& text1, const Text& text2);
    void writeConvText(int labelWidth, unsigned labelId, const Number& number);
    void writeConvText(int labelWidth, unsigned labelId, const Number& number, const Text& text);
    void writeConvText(int labelWidth, unsigned labelId, const Number& number1, const Text& text1,
                       const Number& number2, const Text& text2);
    void beginGroup();
    void endGroup();
    void blankLine();

    int groupLevel() const { return level_; }

    // Writes the lines of `object`, an object that the one being written holds or names,
    // through `write` (its own report routine). An object whose lines are being written
    // already (references that lead back to it) writes nothing the second time, and
    // objects nest at most kMaxNesting deep: whatever a configuration's references point
    // at, a report ends. Returns whether the lines were written.
    static constexpr int kMaxNesting = 32;
    template <class Write> bool nested(const void* object, Write&& write)
    {
        if (!object || writing_.size() >= kMaxNesting)
            return false;
        for (const void* open : writing_)
            if (open == object)
                return false;
        writing_.push_back(object);
        struct Done
        {
            std::vector<const void*>& writing;
            ~Done() { writing.pop_back(); }
        } done{writing_};
        write();
        return true;
    }

    // The float forms of the reports: up to `digits` significant digits, no
    // trailing zeros ("%g"); and a fixed number of decimals.
    static Text formatFloat(double value, int digits = 6);
    static Text formatFixed(double value, int decimals);
    // A number as the report shows it: its shown value in its governing unit.
    static Text formatNumber(const Number& number);
    // The same followed by the unit it is shown in, when it has one ("80 kN").
    static Text formatWithUnit(const Number& number);
    // A label and value line without indentation.
    static Text labelLine(int labelWidth, const Text& label, const Text& value);
    // A line as it reads in the text file: its indentation and its text.
    static Text indented(const Line& line);

protected:
    virtual void emitLine(const Line& line) = 0;
    // Told of every number the report writes, before the line that shows it (a
    // checker of the report reads each against its number).
    virtual void numberWritten(unsigned labelId, const Number& number) { (void)labelId, (void)number; }

private:
    void label(int labelWidth, unsigned labelId, const Text& value);
    int level_ = 0;
    std::vector<const void*> writing_; // the objects whose lines are being written, outermost first
};
