/*
 * Creates a uniquely named folder on construction and deletes it on destruction, so files made
 * through it last as long as the object.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        path_ = std::filesystem::temp_directory_path() /
                ("toolkit-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code ec;
        // True only if this call made the folder; a name already taken leads to another round with
        // the next counter value.
        if (std::filesystem::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failures without throwing, which matters in a destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
