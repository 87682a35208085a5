#include "platform/viewutil/TextView.h"

#include "platform/viewutil/TextViewManager.h"
#include "platform/viewutil/VPrinter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QVBoxLayout>

CV_REGISTER(TextView, OrderedAppView)

namespace {

// The surface the lines are painted on, as high as the text.
class ReportCanvas : public QWidget
{
public:
    explicit ReportCanvas(const KRMPort& port) : port_(port) { setAutoFillBackground(true); }
    void fit()
    {
        const QFontMetrics fm(font());
        int width = 0;
        for (const auto& line : port_.lines())
            width = std::max(width, fm.horizontalAdvance(QString::fromStdU16String(ReportWriter::indented(line).str())));
        // At least as large as the text; the scroll area stretches it over the window.
        setMinimumSize(width + 2 * kMargin, static_cast<int>(port_.lines().size()) * fm.lineSpacing() + 2 * kMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const int step = KRMPort::lineHeight(painter);
        const int first = std::max(0, (event->rect().top() - kMargin) / step);
        const int last = (event->rect().bottom() - kMargin) / step + 1;
        KRMPort::paintLines(painter, port_.lines(), first, last,
                            QRect(kMargin, kMargin + first * step, width() - 2 * kMargin, height()));
    }

private:
    static constexpr int kMargin = 4;
    const KRMPort& port_;
};

} // namespace

TextView::TextView() : TextView(nullptr, VFrame()) {}

TextView::TextView(TextViewManager* manager, const VFrame& frame, int style, const VFont* font)
    : OrderedAppView(manager, frame, style, font), textManager_(manager)
{
    auto* canvas = new ReportCanvas(port_);
    canvas->setBackgroundRole(QPalette::Base);
    canvas_ = canvas;
    // The text takes the place of the rows.
    QWidget* rows = scrollArea()->takeWidget();
    rows->setParent(this);
    rows->hide();
    scrollArea()->setWidget(canvas_);
    scrollArea()->setWidgetResizable(true);
}

TextView::~TextView() = default;

void TextView::resetView()
{
    port_.clear();
    if (textManager_)
        textManager_->writeText(port_);
    canvas_->setFont(font());
    static_cast<ReportCanvas*>(canvas_)->fit();
}

bool TextView::paintToPrinter(VPrinter& printer)
{
    if (!printer.prepare())
        return false;
    // What is printed is the report as it is now, not as it was last shown.
    resetView();
    return port_.print(printer.printer(), font());
}
