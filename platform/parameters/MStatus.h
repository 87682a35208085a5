#pragma once
// MStatus: the outcome of an operation as the operator may see it: a message number
// (0 = ok), a severity and a text. Every status the program raises has severity 4.
// Number 1 carries a literal text appended with operator<<; any other number takes its
// text from the string table. Assigning a number (0 clears) sets number and text anew.

#include "platform/parameters/Text.h"

class MStatus : public VObject
{
    CV_CLASS(MStatus)
public:
    static constexpr int kSeverity = 4;

    MStatus() = default;
    // Message `number` with the string-table text of that number (none for 0 and 1).
    explicit MStatus(long number, int severity = kSeverity) { set(number, severity); }
    MStatus(const MStatus&) = default;
    MStatus& operator=(const MStatus&) = default;

    // Sets the number (and its string-table text); 0 clears the status.
    MStatus& operator=(long number)
    {
        set(number, number ? kSeverity : 0);
        return *this;
    }
    MStatus& operator=(int number) { return *this = static_cast<long>(number); }
    void set(long number, int severity = kSeverity);
    void clear() { set(0, 0); }

    long getNumber() const { return number_; }
    int getSeverity() const { return severity_; }
    void setSeverity(int severity) { severity_ = severity; }
    const Text& getText() const { return text_; }
    // Where in a refused entry the fault lies (a character index), -1 when nowhere in
    // particular; not part of the record.
    int getPosition() const { return position_; }
    void setPosition(int position) { position_ = position; }
    void setText(const Text& text) { text_ = text; }

    int isOk() const { return number_ == 0 ? 1 : 0; }

    // Appends to the text.
    MStatus& operator<<(const Text& text);
    MStatus& operator<<(const char16_t* text);
    MStatus& operator<<(const char* utf8);
    MStatus& operator<<(long value);
    MStatus& operator<<(int value) { return *this << static_cast<long>(value); }
    MStatus& operator<<(double value);

    // Copies `status` into `out` when given; otherwise shows it to the operator.
    static void handleIt(const MStatus& status, MStatus* out);
    void handleIt(MStatus* out) const { handleIt(*this, out); }
    // A refusal: message `number` handled as above; gives 0, the refused result.
    static int refuse(long number, MStatus* out)
    {
        handleIt(MStatus(number), out);
        return 0;
    }

    // Shows the status now in a modal error box (through the operator messages).
    void display() const;

    // The text the operator reads: the text, or "Error <number>" when it has none.
    Text displayText() const;

    // Reads the version that starts a record of class `cls`: true when it is `known`;
    // otherwise the archiver refuses the record and the message "Invalid version of
    // object <class>." (number 1) goes to the operator; false.
    static bool readVersion(VArchiver& archiver, const VClass& cls, long known = 1);

    int isEqual(const VObject* other) const override;
    // Record (version 1): version, number, severity, text.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    long number_ = 0;
    int severity_ = 0;
    Text text_;
    int position_ = -1;
};
