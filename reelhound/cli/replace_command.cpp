/*
 * Runs the replace command and its undo, and words the outcome. RunReplace hands over to RunUndo
 * first if undo was asked for; otherwise it passes the options to ReplaceFile and reports the plan
 * and the output. Refusals go to err with exit code 1.
 */
#include "reelhound/cli/replace_command.h"

#include "reelhound/cli/cli_text.h"
#include "reelhound/replace/replace_job.h"

namespace reelhound::cli {

namespace {

int RunUndo(const Options& options, std::ostream& out, std::ostream& err) {
    replace::UndoResult result = replace::UndoInPlaceReplacement(options.image);
    if (!result.ok) {
        err << kProgram << kReplaceRefused << result.error << "\n";
        return 1;
    }
    out << kUndone << result.restoredBytes << kUndoneBytes << result.dataPath << "\n";
    return 0;
}

}  // namespace

int RunReplace(const Options& options, std::ostream& out, std::ostream& err) {
    // This must stay ahead of the request below, which indexes operands[0] and operands[1]; undo
    // reads just the image.
    if (options.undo) return RunUndo(options, out, err);
    replace::ReplaceResult result = replace::ReplaceFile(
        {options.image, options.operands[0], options.operands[1], options.out.value_or(""), options.inPlace});
    if (!result.ok) {
        err << kProgram << kReplaceRefused << result.error << "\n";
        return 1;
    }
    const replace::ReplacementPlan& plan = result.plan;
    // The printed range is inclusive: first sector 300 with 4 sectors ends at 303. A count of 0 is
    // kept from wrapping below zero and prints 300-300.
    const uint32_t lastSector = plan.firstSector + (plan.sectorCount == 0 ? 0 : plan.sectorCount - 1);
    out << kReplaced << plan.path << " (" << plan.oldSize << " -> " << plan.newSize << kReplacedBytes
        << plan.firstSector << "-" << lastSector << ", " << plan.records.size() << kReplacedRecords << "\n";
    if (options.inPlace) {
        out << kReplacedInPlace << result.outImage << kReplacedInPlaceEnd << "\n";
        return 0;
    }
    out << kReplacedWrote << result.outFormat << " " << result.outImage;
    if (!result.outCue.empty()) out << kReplacedCueBeside << result.outCue;
    if (result.uncompressed) out << kReplacedUncompressed << result.formatName << kReplacedUncompressedEnd;
    out << "\n";
    return 0;
}

}  // namespace reelhound::cli
