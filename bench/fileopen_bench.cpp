// File > Open as the operator chooses it: the fullest configuration (FullestConfiguration.h:
// the extended board, four channels, every list filled) with its windows open, saved
// and opened again, and opened once more from the File menu over the configuration it
// was itself read into (or, in turn, another file with the same windows and that one
// again), in total simulation (argument 1) and on the simulated
// controller (argument 3). Each iteration is the whole command: the file dialog's
// choice, the file read, its windows shown, and the configuration it replaces
// released. The save question comes only over a changed configuration: the rows over
// the configuration as it was read fail when it is asked, and the rows over a changed
// one (a constant's value typed before each open, outside the clock) fail when it is
// not, answering it No. Reported in milliseconds, with the file's size and the counts
// of what the configuration holds, and the message boxes that appeared during the opens
// unasked for (none should: each is answered Cancel and counted).
//
// File > Save of the same configuration in place, as the operator saves it: the file
// dialog's choice of the file on screen, the configuration written and read back
// before it replaces the file. Reported in milliseconds, with the file's size.
//
// Beside it, the same windows in Qt alone: the widgets a File > Open shows (the windows
// on screen after an open, copied widget by widget: class, place, text, font, shown or
// hidden) made with Qt's own classes, built the usual way (a scroll area's content in
// place, then filled), shown, painted and released, with none of the program's work (no
// model, no controls bound to parameters, no layout of rows). It is what Qt itself needs
// to destroy and build again those windows on this machine: the floor of a File > Open
// that makes its windows anew (not of one that keeps them).
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "shell/CorvantaViews.h"
#include "shell/FileOpenViewManager.h"
#include "shell/FileSaveViewManager.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedConstant.h"
#include "signals/SystemCalculatedConstant.h"

#include "tests/support/TestStation.h"

#include "bench/FullestConfiguration.h"
#include "bench/OperatorWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchwindows::openWindows;
using benchwindows::settle;

using Clock = std::chrono::steady_clock;

// The widgets of the windows on screen, the windows themselves included.
int widgetsOnScreen()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w))
            count += 1 + static_cast<int>(w->findChildren<QWidget*>().size());
    return count;
}

int openWindowCount(CorvantaViews* views)
{
    int open = 0;
    for (int i = 0; views && i < views->getNumViewManagers(); ++i)
        open += views->viewModelAt(i) && views->viewModelAt(i)->getWindow() ? 1 : 0;
    return open;
}

// The program as the operator leaves it: the fullest configuration made in it, its
// windows open, saved to a file and read back from it (as after a start on the file).
// The set-up is over when the object is made; it goes with the object.
class FullestOnScreen
{
public:
    explicit FullestOnScreen(int runMode) : station_(fullest::profile(runMode))
    {
        KRMObject::programRunMode = runMode;
        krm_test::recordCalls(false);
        modals_.setFailureHandler([this](const std::string&) { ++boxes; });
        before_ = ModalDriver::install(&modals_);
        CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* a, System* s) -> ApplicationViewManager* {
            return new CorvantaViews(a, s);
        });
        CorvantaAppClass::setProcessExit([](int) { std::abort(); });
        app_ = std::make_unique<CorvantaAppClass>();
        MStatus status;
        if (!app_->newConfiguration(&status))
            return;
        made = fullest::fill(*app_->getSystem());
        openWindows(*views());
        opened_ = app_->archiveApplication(path(), &status);
        fullest::vary(*app_->getSystem());
        opened_ = opened_ && app_->archiveApplication(otherPath(), &status) &&
                  app_->restoreApplication(path(), &status);
        settle();
        boxes = 0;
    }
    ~FullestOnScreen()
    {
        delete app_->getViews();
        if (VObject* model = app_->getModel())
            model->deleteSelf();
        settle();
        app_.reset();
        CorvantaAppClass::setProcessExit(nullptr);
        CorvantaAppClass::setViewRootMaker(nullptr);
        ModalDriver::install(before_);
    }
    FullestOnScreen(const FullestOnScreen&) = delete;
    FullestOnScreen& operator=(const FullestOnScreen&) = delete;

    bool opened() const { return opened_; }
    CorvantaAppClass& application() const { return *app_; }
    CorvantaViews* views() const { return dynamic_cast<CorvantaViews*>(app_->getViews()); }
    std::filesystem::path file() const { return station_.dir() / "fullest.cvc"; }
    Text path() const { return Text::fromUtf8(file().string()); }
    // Another file with the same windows (fullest::vary).
    Text otherPath() const { return Text::fromUtf8((station_.dir() / "fullest-other.cvc").string()); }
    ScriptedModalDriver& modals() { return modals_; }

    fullest::Counts made;
    int boxes = 0; // message boxes that appeared, each answered Cancel

private:
    TestStation station_;
    ScriptedModalDriver modals_;
    ModalDriver* before_ = nullptr;
    std::unique_ptr<CorvantaAppClass> app_;
    bool opened_ = false;
};

// Counts the widgets painted (paint events) while it is installed.
class PaintCount : public QObject
{
public:
    PaintCount() { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// What the operator changes before an open over a changed configuration: the first
// constant's value typed anew. False when there is no constant to change.
bool typeAConstant(System& system)
{
    auto* holder = system.constantHardwareList->getCount() > 0
                       ? cvCast<SystemCalculatedConstant>(system.constantHardwareList->getItemAt(0))
                       : nullptr;
    auto* constant = holder ? cvCast<CalculatedConstant>(holder->getHeldObject()) : nullptr;
    MStatus status;
    return constant && constant->valueNumber.setValue(constant->valueNumber.getValue() + 1.0f, &status);
}

// The save question among the modals shown so far.
long saveQuestionsAsked(const ScriptedModalDriver& modals)
{
    long asked = 0;
    for (const ScriptedModalDriver::Record& r : modals.records())
        asked += r.kind == ModalRequest::Kind::MessageBox && r.text == Text::resource(2040) ? 1 : 0;
    return asked;
}

// Which file each open reads: the same file again, or, in turn, the other file with
// the same windows and the first again. Over a changed configuration each open comes
// after the operator typed a value, and the save question is answered No.
void fileOpenFullest(benchmark::State& state, bool anotherFile, bool overChanged)
{
    FullestOnScreen program(static_cast<int>(state.range(0)));
    const char* error = program.opened() ? nullptr : "the configuration did not open";
    const int windows = openWindowCount(program.views());
    bool onOther = false;
    long painted = 0;
    const std::size_t syncsBefore = krm_test::standSyncs();
    for (auto _ : state) {
        if (error)
            break;
        if (overChanged && !typeAConstant(*program.application().getSystem())) {
            error = "no constant to change";
            break;
        }
        auto* open = cvCast<FileOpenViewManager>(program.views()->viewModelAt(ShellSlots::FileOpen));
        const bool readOther = anotherFile && !onOther;
        onOther = readOther;
        program.modals().chooseFile(ModalRequest::Kind::OpenFile,
                                    readOther ? program.otherPath() : program.path());
        // The answer is scripted only where the program asks, as an operator answers
        // the question when it comes.
        const bool changed = program.application().isChanged();
        if (changed)
            program.modals().answerMessage(MessageBoxResult::No, Text::resource(2040));
        const long askedBefore = saveQuestionsAsked(program.modals());
        PaintCount count;
        const Clock::time_point start = Clock::now();
        const int opened = open ? open->openConfiguration() : 0;
        settle();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        painted += count.paints;
        const bool asked = saveQuestionsAsked(program.modals()) > askedBefore;
        if (changed != overChanged)
            error = overChanged ? "the configuration counts as unchanged after a value was typed"
                                : "the configuration counts as changed right after it was read";
        else if (asked != overChanged)
            error = overChanged ? "the save question was not asked over a changed configuration"
                                : "the save question was asked over an unchanged configuration";
        else if (opened != 1 || program.modals().pendingSteps() != 0)
            error = "the configuration did not open";
    }
    if (error)
        state.SkipWithError(error);
    state.counters["boxes"] = program.boxes;
    state.counters["windows"] = windows;
    state.counters["widgets"] = widgetsOnScreen();
    // Widgets painted per open: a window kept with its controls repaints only what
    // changed.
    state.counters["painted"] = state.iterations() > 0 ? double(painted) / double(state.iterations()) : 0;
    // Times per open the simulated stand followed the controller's settings again (run
    // mode 3): each goes over every channel of the stand.
    state.counters["stand_syncs"] =
        state.iterations() > 0 ? double(krm_test::standSyncs() - syncsBefore) / double(state.iterations())
                               : 0;
    state.counters["inputs"] = program.made.inputs;
    state.counters["modes"] = program.made.modes;
    const std::filesystem::path file = program.file();
    state.counters["file_bytes"] =
        std::filesystem::exists(file) ? double(std::filesystem::file_size(file)) : 0;
}
void BM_FileOpenFullestConfiguration(benchmark::State& state)
{
    fileOpenFullest(state, false, false);
}
BENCHMARK(BM_FileOpenFullestConfiguration)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The other file with the same windows, opened over the one on screen, and back.
void BM_FileOpenAnotherFileSameWindows(benchmark::State& state)
{
    fileOpenFullest(state, true, false);
}
BENCHMARK(BM_FileOpenAnotherFileSameWindows)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same file opened over the configuration with a value typed: the save question
// comes and is answered No.
void BM_FileOpenOverChangedConfiguration(benchmark::State& state)
{
    fileOpenFullest(state, false, true);
}
BENCHMARK(BM_FileOpenOverChangedConfiguration)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// File > Save of the fullest configuration on screen to its own file.
void BM_FileSaveFullestConfiguration(benchmark::State& state)
{
    FullestOnScreen program(static_cast<int>(state.range(0)));
    const char* error = program.opened() ? nullptr : "the configuration did not open";
    const std::filesystem::path file = program.file();
    for (auto _ : state) {
        if (error)
            break;
        auto* save = cvCast<FileSaveViewManager>(program.views()->viewModelAt(ShellSlots::FileSave));
        program.modals().chooseFile(ModalRequest::Kind::SaveFile, program.path());
        std::error_code ec;
        const auto writtenBefore = std::filesystem::last_write_time(file, ec);
        const Clock::time_point start = Clock::now();
        const int saved = save ? save->saveConfiguration() : 0;
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (saved != 1 || program.modals().pendingSteps() != 0)
            error = "the configuration was not saved";
        else if (!(std::filesystem::last_write_time(file, ec) > writtenBefore))
            error = "the file was not written";
        else if (program.application().isChanged())
            error = "the configuration counts as changed right after it was saved";
    }
    if (error)
        state.SkipWithError(error);
    state.counters["boxes"] = program.boxes;
    state.counters["inputs"] = program.made.inputs;
    state.counters["modes"] = program.made.modes;
    state.counters["file_bytes"] =
        std::filesystem::exists(file) ? double(std::filesystem::file_size(file)) : 0;
}
BENCHMARK(BM_FileSaveFullestConfiguration)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One widget of a window on screen, as Qt alone would make it.
struct WidgetCopy
{
    enum Kind {
        Plain,
        Label,
        Combo,
        LineEdit,
        Push,
        Tool,
        Radio,
        Check,
        Group,
        List,
        ScrollBar,
        Scroll,
        MenuBar
    };
    Kind kind = Plain;
    QRect geometry;
    bool hidden = false;
    bool fillsBackground = false;
    bool ownFont = false;
    QFont font;
    QString text;
    QStringList items;
    int frameStyle = 0;
    Qt::Alignment alignment;
    Qt::Orientation orientation = Qt::Vertical;
    Qt::ScrollBarPolicy horizontalPolicy = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy verticalPolicy = Qt::ScrollBarAsNeeded;
    std::vector<WidgetCopy> children; // for a scroll area: its one content widget
};

struct WindowCopy
{
    QString title;
    QRect geometry;
    WidgetCopy top;
};

void copyCommon(const QWidget* w, WidgetCopy& c)
{
    c.geometry = w->geometry();
    c.hidden = w->isHidden();
    c.fillsBackground = w->autoFillBackground();
    c.ownFont = w->testAttribute(Qt::WA_SetFont);
    c.font = w->font();
}

WidgetCopy copyOf(const QWidget* w);

void copyChildren(const QWidget* w, WidgetCopy& c)
{
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow())
            c.children.push_back(copyOf(child));
}

WidgetCopy copyOf(const QWidget* w)
{
    WidgetCopy c;
    copyCommon(w, c);
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        c.kind = WidgetCopy::Label;
        c.text = l->text();
        c.frameStyle = l->frameStyle();
        c.alignment = l->alignment();
    } else if (auto* b = qobject_cast<const QComboBox*>(w)) {
        c.kind = WidgetCopy::Combo;
        for (int i = 0; i < b->count(); ++i)
            c.items << b->itemText(i);
        c.text = b->currentText();
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        c.kind = WidgetCopy::LineEdit;
        c.text = e->text();
    } else if (auto* r = qobject_cast<const QRadioButton*>(w)) {
        c.kind = WidgetCopy::Radio;
        c.text = r->text();
    } else if (auto* k = qobject_cast<const QCheckBox*>(w)) {
        c.kind = WidgetCopy::Check;
        c.text = k->text();
    } else if (auto* t = qobject_cast<const QToolButton*>(w)) {
        c.kind = WidgetCopy::Tool;
        c.text = t->text();
    } else if (auto* p = qobject_cast<const QAbstractButton*>(w)) {
        c.kind = WidgetCopy::Push;
        c.text = p->text();
    } else if (auto* list = qobject_cast<const QListWidget*>(w)) {
        c.kind = WidgetCopy::List;
        for (int i = 0; i < list->count(); ++i)
            c.items << list->item(i)->text();
    } else if (auto* bar = qobject_cast<const QScrollBar*>(w)) {
        c.kind = WidgetCopy::ScrollBar;
        c.orientation = bar->orientation();
    } else if (auto* area = qobject_cast<const QScrollArea*>(w)) {
        c.kind = WidgetCopy::Scroll;
        c.horizontalPolicy = area->horizontalScrollBarPolicy();
        c.verticalPolicy = area->verticalScrollBarPolicy();
        if (area->widget())
            c.children.push_back(copyOf(area->widget()));
    } else if (qobject_cast<const QMenuBar*>(w)) {
        c.kind = WidgetCopy::MenuBar;
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        c.kind = WidgetCopy::Group;
        c.text = g->title();
        copyChildren(w, c);
    } else if (!qobject_cast<const QMenu*>(w)) {
        copyChildren(w, c);
    }
    return c;
}

QWidget* make(const WidgetCopy& c, QWidget* parent, int& made, bool withChildren = true);

// Makes the copies of `c`'s children under `w`.
void makeChildren(const WidgetCopy& c, QWidget* w, int& made)
{
    if (c.kind == WidgetCopy::Plain || c.kind == WidgetCopy::Group)
        for (const WidgetCopy& child : c.children)
            make(child, w, made);
}

// Makes the copy under `parent` (a window when there is none), with its children or
// without; counts what it made. A scroll area's content is built in place, the usual
// way: given to its area first, then filled.
QWidget* make(const WidgetCopy& c, QWidget* parent, int& made, bool withChildren)
{
    QWidget* w = nullptr;
    switch (c.kind) {
    case WidgetCopy::Label: {
        auto* l = new QLabel(c.text, parent);
        l->setFrameStyle(c.frameStyle);
        l->setAlignment(c.alignment);
        w = l;
        break;
    }
    case WidgetCopy::Combo: {
        auto* b = new QComboBox(parent);
        b->addItems(c.items);
        b->setCurrentText(c.text);
        w = b;
        break;
    }
    case WidgetCopy::LineEdit:
        w = new QLineEdit(c.text, parent);
        break;
    case WidgetCopy::Push:
        w = new QPushButton(c.text, parent);
        break;
    case WidgetCopy::Tool: {
        auto* t = new QToolButton(parent);
        t->setText(c.text);
        w = t;
        break;
    }
    case WidgetCopy::Radio:
        w = new QRadioButton(c.text, parent);
        break;
    case WidgetCopy::Check:
        w = new QCheckBox(c.text, parent);
        break;
    case WidgetCopy::Group:
        w = new QGroupBox(c.text, parent);
        break;
    case WidgetCopy::List: {
        auto* list = new QListWidget(parent);
        list->addItems(c.items);
        w = list;
        break;
    }
    case WidgetCopy::ScrollBar:
        w = new QScrollBar(c.orientation, parent);
        break;
    case WidgetCopy::Scroll: {
        auto* area = new QScrollArea(parent);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(c.horizontalPolicy);
        area->setVerticalScrollBarPolicy(c.verticalPolicy);
        if (!c.children.empty()) {
            QWidget* content = make(c.children.front(), nullptr, made, false);
            area->setWidget(content);
            makeChildren(c.children.front(), content, made);
        }
        w = area;
        break;
    }
    case WidgetCopy::MenuBar:
        w = new QMenuBar(parent);
        break;
    case WidgetCopy::Plain:
        w = new QWidget(parent);
        break;
    }
    ++made;
    if (c.ownFont)
        w->setFont(c.font);
    w->setAutoFillBackground(c.fillsBackground);
    if (withChildren)
        makeChildren(c, w, made);
    w->setGeometry(c.geometry);
    if (c.hidden && parent)
        w->hide();
    return w;
}

void BM_SameWindowsInQtAlone(benchmark::State& state)
{
    std::vector<WindowCopy> windows;
    {
        // The windows on screen after File > Open of the fullest configuration.
        FullestOnScreen program(static_cast<int>(state.range(0)));
        if (program.opened())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !qobject_cast<QMenu*>(w))
                    windows.push_back({w->windowTitle(), w->geometry(), copyOf(w)});
    }
    if (windows.empty()) {
        state.SkipWithError("the configuration did not open");
        return;
    }
    int made = 0;
    for (auto _ : state) {
        made = 0;
        const Clock::time_point start = Clock::now();
        std::vector<QWidget*> shown;
        for (const WindowCopy& window : windows) {
            QWidget* w = make(window.top, nullptr, made);
            w->setWindowTitle(window.title);
            w->setGeometry(window.geometry);
            shown.push_back(w);
        }
        for (QWidget* w : shown)
            w->show();
        settle();
        for (QWidget* w : shown)
            delete w;
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["windows"] = static_cast<double>(windows.size());
    state.counters["widgets"] = made;
}
BENCHMARK(BM_SameWindowsInQtAlone)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
