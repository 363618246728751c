#include "client/base/ProgramEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace korvanth::client {
namespace {

std::mutex& NamesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

void SetForThisProgram(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    if (std::getenv(name.c_str()) != nullptr)
        return;
    if (::setenv(name.c_str(), value.c_str(), 1) == 0 &&
        std::find(Names().begin(), Names().end(), name) == Names().end())
        Names().push_back(name);
}

std::vector<std::string> NamesSetForThisProgram()
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    return Names();
}

void UndoSettingsForThisProgram()
{
    std::lock_guard<std::mutex> lock(NamesMutex());
    for (const std::string& name : Names())
        ::unsetenv(name.c_str());
    Names().clear();
}

} // namespace korvanth::client
