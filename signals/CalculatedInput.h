#pragma once
// CalculatedInput: an input channel whose value the controller computes from an
// equation over input signals, other calculated inputs and calculation constants.
// It holds the operator's equation (as the code text the controller evaluates and
// as the text shown with the present names), the calculation range that the
// controller maps onto its +-10 V input scale, and the objects the equation names:
// it follows their renames (the shown equation changes), their deletion or
// invalidation (the calculation is removed) and, for calculated inputs, their
// equation changes (passed on to its own followers).

#include "platform/parameters/CallbackList.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/TextParm.h"
#include "signals/ADInputSignal.h"
#include "signals/EquationTranslator.h"

#include <memory>
#include <string>

class CalculatedInput : public ADInputSignal
{
    CV_CLASS(CalculatedInput)
public:
    using EquationChangeCB = Callback2Ptr<int, CalculatedInput&, MStatus*>;

    // Lowest controller clock while an equation is defined (the bottom of the
    // System's update-rate range).
    static constexpr int32_t kDefiningRate = 500;
    // A clock at or below this rate was left by the pump set-up, which sets the
    // clock again itself when it is done.
    static constexpr int32_t kPumpSetupRate = 200;
    // Largest magnitude of a calculation maximum or minimum.
    static constexpr float kRangeLimit = 1.0e20f;
    // "Error mathematical error in equation": the calculation has no value.
    static constexpr long kNoValue = 1071;
    // "no value": what a window shows for the value of a calculation without one.
    static constexpr long kNoValueShown = 1078;

    CalculatedInput();
    CalculatedInput(System* owner, short index, const Text* name, const Text* dimension, const Text* label);
    // Does not register with the System.
    CalculatedInput(int, System* owner, short index, const Text* name, const Text* dimension,
                    const Text* label);
    ~CalculatedInput() override;
    void releaseLinks() override;

    // Set-text callback of the equation parameter: translates, sends and links the
    // equation; on success rewrites `equation` to the shown text. An empty equation
    // removes the calculation. A refused equation leaves the previous one in force.
    int setEquation(Text& equation, MStatus* status);
    // Sends a code text to the controller (real controller only) and re-derives the
    // achievable update rate. 0 when the controller refused it or the rate could not
    // be re-derived (the equation then stays defined).
    int defineEquation(const std::string& code);
    // Value callbacks of the calculation range.
    int setMaximum(float value, MStatus* status);
    int setMinimum(float value, MStatus* status);

    Callback* conEquationChangeCB(const Callback& cb);
    void disconEquationChangeCB(const Callback& cb);
    int equationChangeCallbackCount() const { return equationChanges_.getCount(); }

    // The rate a whole period of the controller's clock gives for the least of the
    // process rate, the maximum process rate and the System's limit; 0 when the
    // controller reported no rate.
    static long achievableRate(long processRate, long maxProcessRate, float limit);

    // 1 for the first calculated input.
    int calculationNumber() const;
    long errorPosition() const { return translator_.errorPosition(); }
    const GenList* signalReferences() const { return referencedSignals_.get(); }
    const GenList* constantReferences() const { return referencedConstants_.get(); }

    int unassignSource(MStatus* status) override;
    QWidget* makeView(QWidget* parent, int kind) override;

    // A reading that is not a number: the calculation has no value (its equation left
    // its functions' domain). The operator is told once (message 1071 with the
    // input's name) as it goes without a value; the value shown stays, marked as
    // none (the Number's shown value is not a number, which the windows show as
    // "no value") until a reading brings a value again.
    int setCurrentValue(float value) override;
    int getPaneLine(Text& line) override;
    bool hasValue() const { return !withoutValue_; }
    int shiftInputNumber(MStatus* status) override;
    int hydraulicsOnChanged(long on) override;
    int testRunningChanged(long running) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override { return ADInputSignal::isEqual(other); }
    // Equal A/D part, range, code text, error position, shown text and references.
    int isEqual(const CalculatedInput& other) const;

    // Callbacks of the referenced objects.
    int referenceChangedCB(Parameter& object, MStatus* status);
    int signalRenamedCB(KRMSysObject& object, MStatus* status);
    int constantRenamedCB(KRMSysObject& object, MStatus* status);
    int referenceEquationChangedCB(CalculatedInput& object, MStatus* status);

    Number maximumNumber;
    Number minimumNumber;
    std::string codeText;
    Text displayText;
    TextParm equationParm;

private:
    bool withoutValue_ = false;

    void initCalculation();
    void sendInputType();
    void connectCalculationCallbacks();
    void disconnectCalculationCallbacks();
    void sendCalculation(long relink);
    // False when a reference of the code text names nothing now (the walk goes on
    // past it) or the code text is damaged.
    bool linkReferences();
    void connectReference(KRMSysObject* object, bool isConstant);
    void unlinkReferences();
    void dispatchEquationChange(CalculatedInput& object, MStatus* status);
    int defineEquation(const std::string& code, bool* refused);
    // The shown text from the code text; false when a reference names nothing now.
    bool rebuildDisplayText();
    // Writes the shown text into the equation parameter without running setEquation.
    void showEquation();
    int renamed(GenList* list, KRMSysObject& object);
    void applyLocks();
    void applyScale(MStatus* status);
    template <class Sink> void printTo(Sink& sink);

    EquationTranslator translator_;
    Callback* equationCallback_ = nullptr;
    std::unique_ptr<GenList> referencedSignals_;
    std::unique_ptr<GenList> referencedConstants_;
    CallbackList<CalculatedInput&, MStatus*> equationChanges_;
    bool callbacksBound_ = false;
};
