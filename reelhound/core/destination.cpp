#include <filesystem>
#include <system_error>

#include "platform/system.h"
#include "platform/path_text.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"

namespace reelhound {

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

char NativePathSeparator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

DestinationParts SplitDestination(const std::string& text) {
    DestinationParts parts;
    for (size_t i = text.size(); i > 0; --i) {
        if (IsPathSeparator(text[i - 1])) {
            parts.valid = true;
            parts.directory = text.substr(0, i - 1);
            parts.prefix = text.substr(i);
            break;
        }
    }
    return parts;
}

bool CheckDestinationPath(ReelhoundSession& session, JobEvents& events, const std::string& typed,
                          const std::string& defaultPrefix) {
    DestinationParts parts = SplitDestination(typed);
    if (!parts.valid) {
        events.ShowMessage(text::kInvalidPath, text::kProgramName, MessageButtons::Ok, MessageIcon::None);
        return false;
    }
    // Joined again with the separator the user typed.
    char separator = typed[parts.directory.size()];
    if (parts.prefix.find_first_not_of(' ') == std::string::npos) parts.prefix = defaultPrefix;
    // With the separator, "C:" and "" (the root) name folders too.
    std::string folder = parts.directory + separator;
    std::error_code error;
    // A file under the folder's name also counts as existing: there is nothing to create, and
    // each output file then fails on its own.
    bool exists = std::filesystem::exists(platform::PathOf(folder), error) ||
                  (!parts.directory.empty() && std::filesystem::exists(platform::PathOf(parts.directory), error));
    if (!exists) {
        if (events.ShowMessage(text::kCreatePath, text::kPathCheckTitle, MessageButtons::YesNo,
                                     MessageIcon::Question) != MessageAnswer::Yes) {
            return false;
        }
        // A folder that cannot be made shows up as "Cannot Open file." on every file.
        platform::MakeDirectories(folder);
    }
    session.DestinationBase = parts.directory + separator + parts.prefix;
    return true;
}

}  // namespace reelhound
