#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "shell/CorvantaViews.h"
#include "shell/FaultModel.h"
#include "shell/ShellSlots.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// The program's own application object with the shell's view root, on a profile
// in total simulation.
class ConfigurationViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("cv-shellcfg-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "corvanta.ini", std::ios::binary)
            << "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nVersion_Num=4.0\nProcessor=915\nAio_Type=Standard\n"
               "Corvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
               "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\nCorvanta_Skip3=none\n"
               "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
               "[Control_Channel_Section]\nNumber_of_Channels=2\n[Accel_Comp_Section]\nEnabled=0\n"
               "[Hydraulic_Section]\nFrame_Type=\nPump_Type=1\n[KrmWin_Section]\nLanguage=English\n";
        krm_test::setProfilePath(dir / "corvanta.ini");
        krm_test::setConfigDir(dir / "config");
        krm_test::setDataDir(krm_test::shippedDataDir());
        krm_test::reset();
        krm_test::recordCalls(); // the tests read the journal of calls
        KRMObject::programRunMode = KRMObject::TotalSim;
        KRMObject::languageMode = KRMObject::LanguageOther;
        CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* a, System* s) -> ApplicationViewManager* {
            return new CorvantaViews(a, s);
        });
        CorvantaAppClass::setProcessExit([](int) { FAIL() << "the process was ended"; });
        app = std::make_unique<CorvantaAppClass>();
        MStatus status;
        built = app->newConfiguration(&status) == 1;
        ASSERT_TRUE(built) << status.displayText().toUtf8();
    }
    void TearDown() override
    {
        if (app) {
            // The System tells the application it is going as it is deleted.
            delete app->getViews();
            if (VObject* model = app->getModel())
                model->deleteSelf();
            app.reset();
        }
        QCoreApplication::processEvents();
        CorvantaAppClass::setProcessExit(nullptr);
        CorvantaAppClass::setViewRootMaker(nullptr);
        krm_test::reset();
        krm_test::recordCalls(false);
        krm_test::setProfilePath(std::nullopt);
        krm_test::setConfigDir(std::nullopt);
        krm_test::setDataDir(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    CorvantaViews* views() const { return dynamic_cast<CorvantaViews*>(app->getViews()); }

    std::filesystem::path dir;
    std::unique_ptr<CorvantaAppClass> app;
    bool built = false;
};

// Replaces the last occurrence of `from` (UTF-16) in the file by `to`, of the same length.
bool damageLast(const std::filesystem::path& file, std::u16string_view from, std::u16string_view to)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto encode = [](std::u16string_view s) {
        std::string out;
        for (char16_t c : s) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    };
    const std::string a = encode(from);
    const std::size_t at = bytes.rfind(a);
    if (at == std::string::npos)
        return false;
    bytes.replace(at, a.size(), encode(to));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

} // namespace

TEST_F(ConfigurationViews, ModelOnlyFileAndDamagedViewFooterLoadWithDefaultViews)
{
    ASSERT_NE(views(), nullptr);
    // The fault window was open when the full file was written.
    views()->viewModelAt(ShellSlots::Fault)->showWindow();
    const std::filesystem::path full = dir / "full.cvc";
    const std::filesystem::path model = dir / "model.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    {
        VArchiver out;
        ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(model.string())));
        ASSERT_EQ(app->writeModelOnly(out, &status), 1);
        ASSERT_TRUE(out.close());
    }

    // The full file brings the open window back.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_NE(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A model-only file: the default views, main window up, fault window closed.
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(model.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);

    // A damaged view footer: the file's configuration with default views.
    ASSERT_TRUE(damageLast(full, u"Corvanta 4.0 Model Class Footer", u"Corvanta 4.0 Model Class Fooxer"));
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, Text(u"window layout"));
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(full.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    ASSERT_NE(views(), nullptr);
    EXPECT_EQ(views()->getNumViewManagers(), 28);
    EXPECT_NE(views()->getMainWindow(), nullptr);
    EXPECT_EQ(views()->viewModelAt(ShellSlots::Fault)->getWindow(), nullptr);
}
