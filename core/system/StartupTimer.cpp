#include "core/system/StartupTimer.h"

#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/ProfileKeys.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/OperatorMessages.h"
#include "platform/parameters/UnitAssignmentTable.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/unitset/krmx.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VPathString.h"
#include "platform/winsupport/ArgumentSource.h"
#include "platform/winsupport/krmw.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr int kNodeLength = 200;

int16_t argumentCount = 0;
char16_t** argumentVector = nullptr;
LoginInfo loginInfo{};
Text loginUserName;
MStatus startupStatus;
Text configFile;
CorvantaAppClass* theApplication = nullptr;
// Start-up stopped (login, profile, link, or a first configuration that could be
// neither opened nor built): the run ends as a failure.
bool startupFailed = false;
// The process was told to end before its message loop ran.
bool endRequested = false;

void copyField(char16_t (&field)[40], const Text& text)
{
    field[0] = u'\0';
    const std::u16string& s = text.str();
    const std::size_t n = std::min<std::size_t>(s.size(), 39);
    s.copy(field, n);
    field[n] = u'\0';
}
} // namespace

namespace startup {

CorvantaAppClass* application() { return theApplication; }
void setApplication(CorvantaAppClass* application) { theApplication = application; }
MStatus& status() { return startupStatus; }
int exitCode() { return startupFailed ? 1 : 0; }
const Text& configFilePath() { return configFile; }

void setArguments(int16_t count, char16_t** vector)
{
    argumentCount = count;
    argumentVector = vector;
}

void setLogin(const Text& userName, const Text& password)
{
    copyField(loginInfo.userName, userName);
    copyField(loginInfo.password, password);
    loginUserName = userName;
}

void requestEnd()
{
    endRequested = true;
    if (theApplication)
        theApplication->systemShutdown();
}

void writeHandOver(const Text& userName, const Text& password)
{
    int16_t ignored = 0; // the hand-over writes are not tested
    ProfileKeys::write(ProfileKeys::DefaultUsername, userName, &ignored);
    ProfileKeys::write(ProfileKeys::DefaultPassword, password, &ignored);
}

int selectUnitSet(const Text& userName, MStatus* status)
{
    std::array<char16_t, KRMX_UNIT_SET_LENGTH> buffer{};
    MStatus local;
    // A set the profile names but that cannot be taken (a name too long) is refused
    // with its place: no other set is put in its stead.
    std::array<char16_t, 512> problem{};
    auto refused = [&] {
        UserGetUnitSetProblem(problem.data(), static_cast<int16_t>(problem.size()));
        return problem[0] != u'\0';
    };
    // The key whose set was taken last: a set of no such name is told with its place.
    std::u16string key = u"Global_Unit_Set";
    if (userName.isEmpty()) {
        UserGetGlobalUnitSet(buffer.data());
        if (!refused())
            UnitAssignmentTableId::setOperatorTable(Text(buffer.data()), &local);
    } else {
        key = userName.str();
        UserGetActiveUnitSet(userName.gets(), buffer.data());
        if (!refused())
            UnitAssignmentTableId::setOperatorTable(Text(buffer.data()), &local);
        if (!local.isOk() && problem[0] == u'\0') {
            key = u"Global_Unit_Set";
            buffer.fill(u'\0');
            UserGetGlobalUnitSet(buffer.data());
            if (!refused())
                UnitAssignmentTableId::setOperatorTable(Text(buffer.data()), &local);
        }
    }
    if (problem[0] != u'\0') {
        MStatus why(1005);
        why.setText(why.displayText() + Text(u": ") + Text(problem.data()));
        MStatus::handleIt(why, status);
        return 0;
    }
    if (!local.isOk()) {
        // Where the profile names the set, and the sets there are.
        std::array<char16_t, 512> place{};
        int16_t ignored = 0;
        ProfGetPlaceW(u"Unit_Set_Section", key.c_str(), place.data(), static_cast<int16_t>(place.size()), &ignored);
        place.back() = u'\0';
        std::u16string sets;
        for (int i = 0; i < UnitAssignmentTable::getTableCount(); ++i)
            if (const UnitAssignmentTable* table = UnitAssignmentTable::getTableAt(i))
                sets += (sets.empty() ? u"" : u", ") + table->name().str();
        MStatus why(1005);
        why.setText(why.displayText() + Text(u": ") + Text(place.data()) + Text(u": there is no unit set named \"") +
                    Text(buffer.data()) + Text(u"\"; the unit sets are ") + Text(sets) + Text(u"."));
        MStatus::handleIt(why, status);
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

int checkProfile(MStatus* status)
{
    if (!ProfileKeys::checkFile(status))
        return 0;
    // A profile that cannot be written is used as it is; the operator is told once.
    MStatus readOnly;
    if (!ProfileKeys::checkWritable(&readOnly))
        readOnly.display();
    if (status)
        status->clear();
    return 1;
}

bool objectManagerNode(Text& node)
{
    const char* value = std::getenv("OMNODE");
    if (!value)
        return false;
    node = Text::fromUtf8(value);
    if (node.length() > kNodeLength)
        node = Text(node.str().substr(0, kNodeLength));
    return true;
}

int openObjectManagerLink(MStatus* status)
{
    Text node;
    const bool haveNode = objectManagerNode(node);
    int16_t st = 0;
    MciCorvantaInitW(haveNode ? node.gets() : nullptr, &st);
    if (st == 0) {
        if (status)
            status->clear();
        return 1;
    }
    MStatus::handleIt(MStatus(st == 1004 ? 1010 : 1190), status);
    return 0;
}

int runProgram()
{
    const Text title = Text::resource(2043);
    const Text years = Text::resource(2046);
    int16_t count = 0;
    char16_t** vector = GetArguments(&count);
    setArguments(count, vector);
    startupFailed = false;
    if (!LoginChkParameters(argumentCount, argumentVector, title.gets(), years.gets(), 998, &loginInfo)) {
        startupFailed = true;
        // The operator learns why the program does not start.
        OperatorMessages::show(title, Text(winsupport::loginRefusal()), MessageKind::Error);
        FreeArguments(argumentCount, argumentVector);
        return 0;
    }
    loginUserName = Text(loginInfo.userName);
    auto stopEarly = [] {
        startupFailed = true;
        endRequested = false;
        startupStatus.display();
        FreeArguments(argumentCount, argumentVector);
        return 0;
    };
    if (!checkProfile(&startupStatus))
        return stopEarly();
    if (!selectUnitSet(loginUserName, &startupStatus))
        return stopEarly();
    if (KRMObject::programRunMode == KRMObject::RunModeUnknown)
        KRMObject::readProgramRunMode();
    const bool linked = KRMObject::programRunMode > KRMObject::TotalSim;
    if (linked && !openObjectManagerLink(&startupStatus))
        return stopEarly();

    theApplication = new CorvantaAppClass();
    auto* timer = new StartupTimer();
    if (endRequested)
        theApplication->systemShutdown();
    theApplication->start();
    delete timer;

    // The configuration on screen goes before the application object: its windows
    // first, then the System, which releases its objects in order and, on the real
    // controller, switches the hydraulics off.
    theApplication->releaseConfiguration();
    delete theApplication;
    theApplication = nullptr;

    if (linked)
        MciClose();
    writeHandOver(Text(), Text());
    Dimension::freeDimensionList();
    FreeArguments(argumentCount, argumentVector);
    argumentCount = 0;
    argumentVector = nullptr;
    endRequested = false;
    return startupFailed ? 0 : 1;
}

} // namespace startup

StartupTimer::StartupTimer()
{
    timer_.setClient([this] { onTimer(); });
    timer_.start(10);
}

StartupTimer::~StartupTimer()
{
    timer_.stop();
    timer_.setClient({});
}

namespace {
// The level of the program's own lines in the controller's message log.
constexpr int16_t kLogLevel = 73;

// The sensor database as the start finds it: what of it cannot be used (a file that is
// missing, unreadable, a pipe or a folder; a sensor left out, with its line and key)
// goes to the message log, so that a station that starts with no sensors says why.
void logSensorDatabase()
{
    // Each dimension with its units, so that a sensor's unit is checked too.
    const std::u16string known = Dimension::unitTable();
    std::vector<char16_t> buffer(16384);
    SnGetFileProblemsW(known.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
    buffer.back() = u'\0';
    const std::u16string problems(buffer.data());
    for (std::size_t start = 0; start < problems.size();) {
        const std::size_t end = std::min(problems.find(u'\n', start), problems.size());
        const std::u16string line = problems.substr(start, end - start);
        if (!line.empty())
            MlWriteMessageW(u"CV", kLogLevel, u"Sensor database: %s", line.c_str());
        start = end + 1;
    }
}
} // namespace

int StartupTimer::onTimer()
{
    CorvantaAppClass* app = theApplication;
    if (!app || endRequested)
        return 1;
    int result = 0;
    // Each start-up message is shown once: a station that cannot be set up refuses
    // the file and then the new configuration for the same reason.
    Text shown;
    auto show = [&] {
        const Text text = startupStatus.displayText();
        // The file's refusal names the file; the same reason again without it is not news.
        if (text == shown || (!text.isEmpty() && shown.str().find(text.str()) != std::u16string::npos))
            return;
        shown = text;
        startupStatus.display();
    };
    auto restoreOrNew = [&](bool exists) {
        if (exists) {
            result = app->restoreApplication(configFile, &startupStatus);
            if (result)
                return;
            // A file that cannot be opened (damaged, not a configuration) does not keep
            // the operator out: it is reported, and a new configuration is built, as for
            // a missing file.
            show();
        }
        result = app->newConfiguration(&startupStatus);
    };
    if (argumentCount == 1 || argumentCount == 3) {
        std::array<char16_t, KRM_PATH_LENGTH + 1> path{};
        int16_t st = 0;
        SaGetUserConfigName(loginUserName.gets(), path.data(), &st);
        if (st == 0) {
            configFile = Text(path.data());
            restoreOrNew(VPathString(configFile.str()).exists());
        } else {
            restoreOrNew(false);
        }
    } else if ((argumentCount == 2 || argumentCount == 4) && argumentVector) {
        configFile = Text(argumentVector[argumentCount - 1]);
        // Whatever stands under the name is read, and refused with its own reason; a
        // name under which nothing can be reached says why in the system's words (a
        // loop of links, a name too long, a folder not open to the user).
        struct stat info{};
        const int reason = ::stat(LocalFileName::bytes(configFile.str()).c_str(), &info) == 0 ? 0 : errno;
        if (reason == 0) {
            restoreOrNew(true);
        } else {
            startupStatus = MStatus(9051);
            startupStatus.setText(ApplicationClass::namingFile(
                startupStatus.displayText() + Text(u": ") + Text::fromUtf8(std::strerror(reason)), configFile));
            show();
            restoreOrNew(false);
        }
    } else {
        restoreOrNew(false);
    }
    if (result) {
        logSensorDatabase();
        startup::writeHandOver(Text(loginInfo.userName), Text(loginInfo.password));
    } else {
        startupFailed = true;
        startup::writeHandOver(Text(), Text());
        show();
        app->systemShutdown();
    }
    return 1;
}
