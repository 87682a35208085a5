#include "platform/parameters/MStatus.h"
#include "platform/parameters/TextParm.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/winkit/VArchiver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An application whose configuration is one text parameter and a view root with
// one manager; its file is a header text, the model, the view root.
class TestApp : public ApplicationClass
{
public:
    TestApp()
    {
        model = new TextParm(Text(u"first"));
        views = makeViews();
    }
    ~TestApp() override
    {
        delete views;
        if (model)
            model->deleteSelf();
    }
    static ApplicationViewManager* makeViews()
    {
        auto* v = new ApplicationViewManager;
        v->addViewManager(new ViewManager(v));
        v->selectToolbarItem(0);
        return v;
    }
    int writeConfiguration(VArchiver& a, MStatus* status) override
    {
        if (failWrite) {
            *status = 1324;
            return 0;
        }
        Text header(u"Test Header");
        a.putObject(&header, 1);
        a.putObject(model, 1);
        a.putObject(views, 1);
        return 1;
    }
    int readConfiguration(VArchiver& a, MStatus* status) override
    {
        std::unique_ptr<VObject> header(a.getObject());
        auto* h = cvCast<Text>(header.get());
        if (!h || !(*h == Text(u"Test Header"))) {
            *status = 1320;
            return 0;
        }
        std::unique_ptr<VObject> m(a.getObject());
        std::unique_ptr<VObject> v(a.getObject());
        if (!a.ok() || !cvCast<TextParm>(m.get()) || !cvCast<ApplicationViewManager>(v.get())) {
            *status = 1320;
            return 0;
        }
        model = m.release();
        views = static_cast<ApplicationViewManager*>(v.release());
        return 1;
    }
    TextParm* text() const { return static_cast<TextParm*>(model); }
    void replaceModel(VObject* m)
    {
        model->deleteSelf();
        model = m;
    }
    bool failWrite = false;
};

// Tells what happened, in order: a text parameter that says when it goes, a widget that
// says when it is painted.
struct Happenings
{
    std::vector<std::string> order;
};
class TellingParm : public TextParm
{
public:
    TellingParm(Happenings& h) : TextParm(Text(u"replaced")), happenings_(h) {}
    ~TellingParm() override { happenings_.order.push_back("released"); }

private:
    Happenings& happenings_;
};
class TellingWidget : public QWidget
{
public:
    explicit TellingWidget(Happenings& h) : happenings_(h) {}

protected:
    void paintEvent(QPaintEvent*) override { happenings_.order.push_back("painted"); }

private:
    Happenings& happenings_;
};

Text pathOf(const QString& p) { return Text(p.toStdU16String()); }

} // namespace

TEST(ApplicationClass, ArchiveAndRestoreReplaceTheConfiguration)
{
    TestApp app;
    EXPECT_EQ(ApplicationViewManager::getAppClass(), &app);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.cvc"));
    MStatus status;
    ASSERT_EQ(app.archiveApplication(pathOf(file), &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(app.getFileName(), pathOf(file));

    app.text()->puts(Text(u"changed"));
    ApplicationViewManager* oldViews = app.getViews();
    ASSERT_EQ(app.restoreApplication(pathOf(file), &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(app.text()->gets(), Text(u"first"));
    EXPECT_NE(app.getViews(), oldViews);
    EXPECT_EQ(app.getViews()->getNumViewManagers(), 1);
    EXPECT_EQ(app.getViews()->getToolbarSelection(), std::vector<int>{0});
    // The replaced configuration goes once the present event is handled.
    QCoreApplication::processEvents();
}

// A window the open changed shows the file before the replaced configuration goes:
// releasing a large configuration first would keep the screen waiting.
TEST(ApplicationClass, TheReplacedConfigurationGoesAfterThePaintsTheOpenAskedFor)
{
    TestApp app;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.cvc"));
    MStatus status;
    ASSERT_EQ(app.archiveApplication(pathOf(file), &status), 1) << status.displayText().toUtf8();

    Happenings happenings;
    TellingWidget window(happenings);
    window.resize(100, 60);
    window.show();
    QCoreApplication::processEvents();
    happenings.order.clear();
    // The configuration on screen is one that tells when it goes.
    app.replaceModel(new TellingParm(happenings));
    // The read changes what the window shows.
    window.update();
    ASSERT_EQ(app.restoreApplication(pathOf(file), &status), 1) << status.displayText().toUtf8();
    EXPECT_TRUE(happenings.order.empty()) << "nothing is painted or released inside the open";
    QCoreApplication::processEvents();
    EXPECT_EQ(happenings.order, (std::vector<std::string>{"painted", "released"}));
}

TEST(ApplicationClass, FailedReadOrWriteLosesNothing)
{
    TestApp app;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.cvc"));
    MStatus status;
    ASSERT_EQ(app.archiveApplication(pathOf(file), &status), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    // A write that fails leaves the good file as it was.
    app.failWrite = true;
    EXPECT_EQ(app.archiveApplication(pathOf(file), &status), 0);
    EXPECT_EQ(status.getNumber(), 1324);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
    f.close();
    app.failWrite = false;

    // A damaged file is refused with a status; the configuration on screen stays.
    const QString damaged = dir.filePath(QStringLiteral("damaged.cvc"));
    QFile d(damaged);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(good.left(good.size() / 2));
    d.close();
    TextParm* before = app.text();
    ApplicationViewManager* views = app.getViews();
    app.text()->puts(Text(u"unsaved work"));
    EXPECT_EQ(app.restoreApplication(pathOf(damaged), &status), 0);
    EXPECT_FALSE(status.isOk());
    QCoreApplication::processEvents();
    EXPECT_EQ(app.text(), before);
    EXPECT_EQ(app.getViews(), views);
    EXPECT_EQ(app.text()->gets(), Text(u"unsaved work"));

    EXPECT_EQ(app.restoreApplication(pathOf(dir.filePath(QStringLiteral("missing.cvc"))), &status), 0);
    EXPECT_EQ(status.getNumber(), VArchiver::openFileError);
    EXPECT_EQ(app.text(), before);
}
