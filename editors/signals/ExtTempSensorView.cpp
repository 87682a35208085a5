#include "editors/signals/ExtTempSensorView.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/ExternalInput.h"

CV_REGISTER(ExtTempSensorView, VerifyModalDialog)

namespace {
bool isBlank(Text text)
{
    return text.trim().isEmpty();
}

// The rows of the dialog's area, above its button row.
constexpr double kRowHeight = 0.18;
constexpr double kNameY = 0.04, kRangeY = 0.29, kOffsetY = 0.54, kPolarityY = 0.79;
} // namespace

ExtTempSensorView::ExtTempSensorView() = default;

ExtTempSensorView::ExtTempSensorView(const VFont* font, ExternalInput* model, QWidget* owner, int x, int y)
    : VerifyModalDialog(font, x, y, 180, 72, owner), model_(model)
{
    hide();
    Text name;
    if (model_) {
        model_->getTempSensor(name, sensorRange_, offset_, polarity_);
        sensorRange_.setUnit(model_->unitSymbol);
        // The offset is in volts: its units box shows its own range's unit, not the
        // signal's.
        model_->conSetupChangeCB(this, &ExtTempSensorView::modelChanged);
    }
    setTitle(Text::resource(3428));
    // The starting name is put in before the check is attached: an empty one shows
    // as it is.
    sensorName_.puts(name);
    sensorName_.mapSetTextCB(this, &ExtTempSensorView::checkSensorName);

    nameCaption_ = new StrTextBox(3131, VFrame::fractions(0.01, kNameY, 0.40, kRowHeight), this);
    nameLine_ = new VfyEditLineView(&sensorName_, VFrame::fractions(0.43, kNameY, 0.55, kRowHeight), this);
    rangeCaption_ = new StrTextBox(3132, VFrame::fractions(0.01, kRangeY, 0.40, kRowHeight), this);
    rangeLine_ = new VfyEditLineView(&sensorRange_, VFrame::fractions(0.43, kRangeY, 0.27, kRowHeight), this);
    rangeUnit_ = new TextBxView(&sensorRange_, 1, VFrame::fractions(0.72, kRangeY, 0.26, kRowHeight), this);
    offsetCaption_ = new StrTextBox(3083, VFrame::fractions(0.01, kOffsetY, 0.40, kRowHeight), this);
    offsetLine_ = new VfyEditLineView(&offset_, VFrame::fractions(0.43, kOffsetY, 0.27, kRowHeight), this);
    offsetUnit_ = new TextBxView(&offset_, 1, VFrame::fractions(0.72, kOffsetY, 0.26, kRowHeight), this);
    polarityBox_ =
        new CheckBoxView(&polarity_, 3071, VFrame::fractions(0.05, kPolarityY, 0.90, kRowHeight), this);
    setInitialFocusObj(nameLine_);
}

ExtTempSensorView::~ExtTempSensorView()
{
    sensorName_.unmapSetTextCB();
    forgetModel();
    destructorEndModal();
    // The copies borrowed the input's ranges; they do not keep them.
    sensorRange_.releaseRange();
    offset_.releaseRange();
}

void ExtTempSensorView::forgetModel()
{
    if (model_)
        model_->disconSetupChangeCB(this, &ExtTempSensorView::modelChanged);
    model_ = nullptr;
}

int ExtTempSensorView::modelChanged(Parameter& changed, MStatus*)
{
    if (!changed.isDeleting())
        return 1;
    sensorRange_.releaseRange();
    offset_.releaseRange();
    forgetModel();
    destructorEndModal();
    return 1;
}

int ExtTempSensorView::checkSensorName(Text& name, MStatus* status)
{
    if (!isBlank(name))
        return 1;
    return MStatus::refuse(9032, status);
}

int ExtTempSensorView::applyChanges(MStatus* status)
{
    if (!model_)
        return 1;
    const Text name = sensorName_.gets();
    // A sensor needs a name: the untouched empty name is refused as a typed one is.
    if (isBlank(name))
        return MStatus::refuse(9032, status);
    MStatus local;
    MStatus* result = status ? status : &local;
    model_->defineTempSensor(name, sensorRange_, offset_, polarity_, result);
    return status && !status->isOk() ? 0 : 1;
}
