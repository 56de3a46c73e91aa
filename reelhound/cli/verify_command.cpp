/*
 * Turns the result of one CheckImageFile call into printed lines and an exit code. Findings and
 * the summary go to out, while reasons why no verdict is possible go to err. The cases are tested
 * in order, from an image that did not open to a finished check, and each returns at once.
 */
#include "reelhound/cli/verify_command.h"

#include "platform/system.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/image/image_check.h"

namespace reelhound::cli {

int RunVerify(const Options& options, std::ostream& out, std::ostream& err) {
    const ImageCheck check = CheckImageFile(options.image);
    if (!check.opened) {
        out.flush();
        err << kProgram << kVerifyCannotOpen << check.error << "\n";
        return 1;
    }
    if (!check.checkable) {
        out.flush();
        err << kProgram << kVerifyCannotOpen << check.formatName << kVerifyNothingStored << "\n";
        return 1;
    }
    // Printed before the error test, so damage found ahead of a failed read is still reported.
    for (const std::string& line : check.damage) out << line << "\n";
    if (!check.error.empty()) {
        // Flushed so that the damage lines come before the error when both streams share one
        // terminal or file.
        out.flush();
        std::string reason = check.systemError == 0 ? "" : " (" + platform::SystemErrorText(check.systemError) + ")";
        err << kProgram << kVerifyCannotOpen << check.error << reason << "\n";
        return 1;
    }
    // With damage present the missing sum no longer matters, and the summary below reports the
    // damage instead.
    if (check.noStoredSha1 && check.damage.empty()) {
        out.flush();
        err << kProgram << kVerifyCannotOpen << kVerifyNoSha1 << check.sha1 << kVerifyNoSha1End << "\n";
        return 1;
    }
    // "CHD image: 350 hunks checked, SHA-1 <hex>: OK"
    out << check.formatName << " image: " << check.units << " " << check.unit << "s" << kVerifyChecked;
    if (!check.sha1.empty()) out << ", SHA-1 " << check.sha1;
    if (check.damage.empty()) {
        out << kVerifyOk << "\n";
        return 0;
    }
    out << kVerifyDamaged << "\n";
    return 1;
}

}  // namespace reelhound::cli
