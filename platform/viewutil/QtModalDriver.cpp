#include "platform/viewutil/QtModalDriver.h"

#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowPlacement.h"

#include <QApplication>
#include <QChildEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QSpacerItem>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>

namespace {

QString qs(const Text& t) { return QString::fromStdU16String(t.str()); }

// A box or a dialog opens clear of the window kept clear (the station's panel, which
// stands above the program's windows): placed over its parent as a dialog is, then
// moved off the kept window where the screen has room, before it is first on the
// screen; and above the kept window, so that where there is no room it is never hidden
// under it.
template <class Dialog> class ClearOfKept : public Dialog
{
public:
    template <class... Args> explicit ClearOfKept(Args&&... args) : Dialog(std::forward<Args>(args)...)
    {
        if (!WindowPlacement::keptClearFrame().isEmpty())
            this->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        Dialog::showEvent(event);
        WindowPlacement::moveClearOfKept(this);
    }
};

ApplicationViewManager* programViews()
{
    ApplicationClass* app = ApplicationViewManager::getAppClass();
    return app ? app->getViews() : nullptr;
}

// Gives the windows a dialog opens itself (a file dialog's question before it replaces
// a file, made by the dialog as its child) the dialog's font as they are first shown.
class FontToOwnBoxes : public QObject
{
public:
    explicit FontToOwnBoxes(QWidget& dialog) : QObject(&dialog), dialog_(dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
        } else if (watched != &dialog_ && event->type() == QEvent::Polish) {
            if (auto* box = qobject_cast<QWidget*>(watched); box && box->isWindow())
                box->setFont(dialog_.font());
        }
        return false;
    }

private:
    QWidget& dialog_;
};

// A box or a dialog reads in the font the operator chose for the windows, else in that
// of the window it stands over (a window, not a child, takes no font from its parent by
// itself), and so do the boxes it opens itself.
void takeProgramFont(QWidget& dialog, const QWidget* parent)
{
    const ApplicationViewManager* views = programViews();
    if (views && views->getViewFont())
        dialog.setFont(views->getViewFont()->toQFont());
    else if (parent)
        dialog.setFont(parent->window()->font());
    new FontToOwnBoxes(dialog);
}

int runMessageBox(const ModalRequest& r)
{
    ClearOfKept<QMessageBox> box(r.parent);
    ApplicationViewManager* views = programViews();
    takeProgramFont(box, r.parent);
    // A box without a caption of its own carries the program's caption.
    QString title = qs(r.caption);
    if (title.isEmpty() && views)
        title = qs(views->getCaption());
    if (title.isEmpty())
        title = QApplication::applicationDisplayName();
    box.setWindowTitle(title);
    box.setText(qs(r.text));

    switch (r.flags & MessageBoxFlags::IconMask) {
    case MessageBoxFlags::IconStop: box.setIcon(QMessageBox::Critical); break;
    case MessageBoxFlags::IconQuestion: box.setIcon(QMessageBox::Question); break;
    case MessageBoxFlags::IconExclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageBoxFlags::IconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button { QMessageBox::StandardButton qt; int result; };
    std::vector<Button> buttons;
    switch (r.flags & MessageBoxFlags::ButtonMask) {
    case MessageBoxFlags::OkCancel:
        buttons = {{QMessageBox::Ok, MessageBoxResult::Ok}, {QMessageBox::Cancel, MessageBoxResult::Cancel}};
        break;
    case MessageBoxFlags::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, MessageBoxResult::Abort}, {QMessageBox::Retry, MessageBoxResult::Retry},
                   {QMessageBox::Ignore, MessageBoxResult::Ignore}};
        break;
    case MessageBoxFlags::YesNoCancel:
        buttons = {{QMessageBox::Yes, MessageBoxResult::Yes}, {QMessageBox::No, MessageBoxResult::No},
                   {QMessageBox::Cancel, MessageBoxResult::Cancel}};
        break;
    case MessageBoxFlags::YesNo:
        buttons = {{QMessageBox::Yes, MessageBoxResult::Yes}, {QMessageBox::No, MessageBoxResult::No}};
        break;
    case MessageBoxFlags::RetryCancel:
        buttons = {{QMessageBox::Retry, MessageBoxResult::Retry}, {QMessageBox::Cancel, MessageBoxResult::Cancel}};
        break;
    default: buttons = {{QMessageBox::Ok, MessageBoxResult::Ok}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.front().qt);
    // Ok and Cancel read as the program's string table has them, in every box.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(qs(Text::resource(9046)));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(qs(Text::resource(9047)));
    if (r.flags & MessageBoxFlags::SetForeground)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Wide enough that the window manager shows the whole title (added last: the
    // box lays itself out anew whenever its text, icon or buttons change).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int wanted = box.fontMetrics().horizontalAdvance(title) + 200;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    const int pressed = box.exec();
    for (const Button& b : buttons)
        if (b.qt == pressed)
            return b.result;
    // Closed by the window frame: the box's escape answer.
    const bool hasCancel = std::any_of(buttons.begin(), buttons.end(),
                                       [](const Button& b) { return b.result == MessageBoxResult::Cancel; });
    if (hasCancel)
        return MessageBoxResult::Cancel;
    return buttons.size() == 1 ? MessageBoxResult::Ok : buttons.back().result;
}

// The file list of the dialog as the file system model gives it, but for the blank
// picture that keeps the Name column's caption in line with the names below: the model
// makes that picture anew each time the header is painted, and Qt caches a copy of
// every picture it paints under the picture's identity, so each paint of the header left
// one more behind. Here the dialog keeps one picture, made once.
class SteadyHeaderModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
        if (role != Qt::DecorationRole || data.typeId() != QMetaType::QImage)
            return data;
        const QImage image = data.value<QImage>();
        if (blank_.isNull() || blankSize_ != image.size()) {
            blank_ = QIcon(QPixmap::fromImage(image));
            blankSize_ = image.size();
        }
        return blank_;
    }

private:
    mutable QIcon blank_;
    mutable QSize blankSize_;
};

int runFileDialog(ModalRequest& r)
{
    const bool open = r.kind == ModalRequest::Kind::OpenFile;
    ClearOfKept<QFileDialog> dialog(r.parent, qs(r.caption));
    takeProgramFont(dialog, r.parent);
    dialog.setProxyModel(new SteadyHeaderModel(&dialog));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.filter.isEmpty()) {
        dialog.setNameFilter(QtModalDriver::qtFilter(r.filter));
        if (!open)
            dialog.setDefaultSuffix(QtModalDriver::defaultSuffix(r.filter));
    }
    if (!r.path.isEmpty())
        dialog.selectFile(qs(r.path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    r.path = Text(dialog.selectedFiles().front().toStdU16String());
    return 1;
}

} // namespace

QString QtModalDriver::qtFilter(const Text& filter)
{
    const QStringList parts = qs(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parentheses: give it exactly the pair's patterns.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    if (out.isEmpty() && !parts.isEmpty() && !parts.front().isEmpty())
        out << parts.front();
    return out.join(QStringLiteral(";;"));
}

QString QtModalDriver::defaultSuffix(const Text& filter)
{
    const QStringList parts = qs(filter).split(QLatin1Char('|'));
    if (parts.size() < 2)
        return {};
    static const QRegularExpression ext(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)"));
    const auto m = ext.match(parts[1].trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

int QtModalDriver::run(ModalRequest& r)
{
    switch (r.kind) {
    case ModalRequest::Kind::MessageBox: return runMessageBox(r);
    case ModalRequest::Kind::OpenFile:
    case ModalRequest::Kind::SaveFile: return runFileDialog(r);
    case ModalRequest::Kind::Font: {
        if (!r.font)
            return 0;
        // The dialog finds the seed's style among the family's styles by its name; a seed
        // without one ("Normal", where the family calls its regular face "Book") would start
        // on the family's first style, an oblique or a condensed one. The face the seed
        // resolves to names its style as the family does.
        QFont seed = r.font->toQFont();
        seed.setStyleName(QFontInfo(seed).styleName());
        ClearOfKept<QFontDialog> dialog(seed, r.parent);
        if (!r.caption.isEmpty())
            dialog.setWindowTitle(qs(r.caption));
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        const QFont chosen = dialog.selectedFont();
        const std::uint8_t charSet = r.font->charSet();
        *r.font = VFont::fromQFont(chosen);
        r.font->setCharSet(charSet);
        return 1;
    }
    case ModalRequest::Kind::PrinterSetup: {
        if (!r.printer)
            return 0;
        // A set-up, not a print: the dialog says so in its title and on its button.
        ClearOfKept<QPrintDialog> dialog(r.printer, r.parent);
        if (!r.caption.isEmpty())
            dialog.setWindowTitle(qs(r.caption));
        for (auto* box : dialog.findChildren<QDialogButtonBox*>())
            if (QPushButton* accept = box->button(QDialogButtonBox::Ok))
                accept->setText(qs(Text::resource(9046)));
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    }
    case ModalRequest::Kind::Dialog: return r.runLoop ? r.runLoop() : 0;
    }
    return 0;
}
