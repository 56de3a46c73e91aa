#pragma once
// A temporary program folder for tests: files copied from the build's bin/ folder (and its
// testplugins/ folder), optionally under another name.

#include <string>

#include "tests/support/temp_dir.h"

namespace rhwin::test {

// Folder of the running test program (the build's bin/).
std::string BinFolder();

class ProgramFolder {
public:
    // Copies bin/<from> to the folder as <as> (empty: same name); false when it fails.
    bool Add(const std::string& from, const std::string& as = "");
    // Copies bin/testplugins/<from>.
    bool AddTestPlugin(const std::string& from, const std::string& as = "");
    // Copies the program and its plugin wrapper, the two files every start needs.
    bool AddProgram() { return Add("Reelhound.exe") && Add("reader.dll"); }
    std::string Path() const { return dir_.path().string(); }
    std::string File(const std::string& name) const { return dir_.File(name); }

private:
    testsupport::TempDir dir_;
};

}  // namespace rhwin::test
