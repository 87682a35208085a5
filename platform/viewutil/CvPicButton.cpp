/*
 * Builds a toolbar button's icon from four named pictures and lets a toolbar's kept buttons be
 * found again by those names. setBitmaps draws the pictures from PictureBook and stores the names;
 * takeKept compares the stored names, so they serve as the button's identity as well as its look.
 */
#include "platform/viewutil/CvPicButton.h"

#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/PictureBook.h"

#include <QIcon>
#include <QToolButton>

CV_REGISTER(CvPicButton, VButton)

CvPicButton::CvPicButton() : CvPicButton({}, Text()) {}

CvPicButton::CvPicButton(const std::array<Text, 4>& bitmapNames, const Text& tip, const VFrame& frame,
                         QWidget* parent)
    : VButton(new QToolButton, frame, parent)
{
    static_cast<QToolButton*>(button())->setAutoRaise(true);
    setBitmaps(bitmapNames);
    setTip(tip);
}

CvPicButton::~CvPicButton() = default;

void CvPicButton::setBitmaps(const std::array<Text, 4>& names)
{
    names_ = names;
    QIcon icon;
    const int size = PictureBook::kSize;
    icon.addPixmap(PictureBook::pixmap(names[0], size), QIcon::Normal, QIcon::Off);
    icon.addPixmap(PictureBook::pixmap(names[1], size), QIcon::Active, QIcon::Off);
    icon.addPixmap(PictureBook::pixmap(names[2], size), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(PictureBook::pixmap(names[3], size), QIcon::Disabled, QIcon::On);
    button()->setIcon(icon);
    button()->setIconSize(QSize(size, size));
}

void CvPicButton::setTip(const Text& tip)
{
    const QString t = QString::fromStdU16String(tip.str());
    // The tip goes on this window as well as on the inner button, since getTip reads it back from
    // the window.
    setToolTip(t);
    button()->setToolTip(t);
}

Text CvPicButton::getTip() const { return Text(toolTip().toStdU16String()); }

CvPicButton* CvPicButton::takeKept(CVToolBar& bar, const std::array<Text, 4>& bitmapNames)
{
    // All four names must match, in the same order. The outer cast turns a null result into a null
    // button.
    return dynamic_cast<CvPicButton*>(bar.takeKept([&bitmapNames](const VWindow* control) {
        const auto* button = dynamic_cast<const CvPicButton*>(control);
        return button && button->getBitmapNames() == bitmapNames;
    }));
}
