/*
 * Shows two numbers copied from an input and lets the operator dismiss them. Both constructors end
 * in build, which fills the numbers and then creates text boxes that point at them. takeReadings
 * can refresh the same two numbers later without rebuilding the dialog.
 */
#include "editors/signals/ShuntCalView.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "signals/DCInput.h"

CV_REGISTER(ShuntCalView, VerifyModalDialog)

namespace {
// The dialog's area for its two rows of values; the "Ok" button sits in the row below.
constexpr int kWidth = 160;
constexpr int kHeight = 36;
} // namespace

ShuntCalView::ShuntCalView() = default;

ShuntCalView::ShuntCalView(const VFont* font, DCInput* input, QWidget* owner, int x, int y)
    : VerifyModalDialog(font, x, y, kWidth, kHeight, owner), input_(input)
{
    build();
}

ShuntCalView::ShuntCalView(DCInput* input, QWidget* owner, int x, int y)
    : VerifyModalDialog(x, y, kWidth, kHeight, owner), input_(input)
{
    build();
}

ShuntCalView::~ShuntCalView()
{
    // The modal state is ended only for a dialog whose window is open.
    if (isWindowOpen())
        destructorEndModal();
}

void ShuntCalView::build()
{
    // The dialog is left hidden after building; showing it is a separate step.
    hide();
    setTitle(Text::resource(3448));
    // Without an input takeReadings returns at once, and these zeros are what both boxes show.
    reading_.setValue(0.0f);
    reference_.setValue(0.0f);
    takeReadings();
    valueLabel_ = new StrTextBox(3449, VFrame::fractions(0.02, 0.15, 0.55, 0.33), this);
    referenceLabel_ = new StrTextBox(3450, VFrame::fractions(0.02, 0.60, 0.55, 0.33), this);
    readingBox_ = new TextBxView(&reading_, 0, VFrame::fractions(0.60, 0.15, 0.25, 0.33), this);
    referenceBox_ = new TextBxView(&reference_, 0, VFrame::fractions(0.60, 0.60, 0.25, 0.33), this);
    readingUnit_ = new StrTextBox(3451, VFrame::fractions(0.86, 0.15, 0.12, 0.33), this);
    referenceUnit_ = new StrTextBox(3451, VFrame::fractions(0.86, 0.60, 0.12, 0.33), this);
    // One button: "Ok". Cancel and Help have nothing to do here.
    okButton()->setLabel(Text::resource(9046));
    cancelButton()->hide();
    helpButton()->hide();
}

void ShuntCalView::takeReadings()
{
    if (!input_)
        return;
    reading_.setValue(input_->lastShuntReading);
    reference_.setValue(input_->getShuntCalReference());
}

void ShuntCalView::placeChildren()
{
    // The base class places the buttons first; centring before that would be overwritten. For a
    // dialog 400 wide and a button 80 wide, the left edge becomes (400 - 80) / 2 = 160.
    VerifyModalDialog::placeChildren();
    // The one button in the middle of its row.
    if (VButton* ok = okButton()) {
        QRect g = ok->geometry();
        g.moveLeft((width() - g.width()) / 2);
        ok->setGeometry(g);
    }
}

int ShuntCalView::applyChanges(MStatus* status)
{
    // There is nothing to store, so a given status is cleared and 1 reports success.
    if (status)
        status->clear();
    return 1;
}
