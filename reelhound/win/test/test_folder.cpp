/*
 * Fills a test's temporary folder with files copied from beside the running executable, plugins
 * coming from a subfolder there.
 */
#include "reelhound/win/test/test_folder.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace rhwin::test {

std::string BinFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    // The +1 keeps the trailing separator, so callers can append a file name directly.
    return self.substr(0, self.find_last_of("\\/") + 1);
}

bool ProgramFolder::Add(const std::string& from, const std::string& as) {
    std::error_code error;
    std::filesystem::copy_file(BinFolder() + from, dir_.path() / (as.empty() ? from : as),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool ProgramFolder::AddTestPlugin(const std::string& from, const std::string& as) {
    // Passes the bare name when none is given; otherwise Add would reuse the testplugins prefix in
    // the destination.
    return Add("testplugins\\" + from, as.empty() ? from : as);
}

}  // namespace rhwin::test
