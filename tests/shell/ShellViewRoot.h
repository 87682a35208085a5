#pragma once
// shellViewRoot: the view root the program builds its windows on, for a test's
// application object (CorvantaAppClass::setViewRootMaker, ProgramOnStation).

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "shell/CorvantaViews.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline ApplicationViewManager* shellViewRoot(CorvantaAppClass* application, System* system)
{
    return new CorvantaViews(application, system);
}

// Writes a copy of a saved configuration whose configuration record is not one: the
// header reads, the rest is refused. False when the file holds no such record.
inline bool writeRefusedCopy(const std::filesystem::path& saved, const std::filesystem::path& copy)
{
    std::ifstream in(saved, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string system = "System";
    const auto at = bytes.find(system);
    if (at == std::string::npos)
        return false;
    bytes.replace(at, system.size(), "Sxstem");
    std::ofstream(copy, std::ios::binary) << bytes;
    return true;
}
