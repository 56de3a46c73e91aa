/*
 * Translates parsed command-line options into the engine's requests, and search results into list
 * rows. RangeFromOptions takes its sector window from BoundsFromOptions, so both read --first and
 * --last by the same rules.
 */
#include "reelhound/cli/option_requests.h"

#include "reelhound/core/disc_session.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"

namespace reelhound::cli {

SectorBounds BoundsFromOptions(const Options& options) {
    // The option texts are whole numbers already; they are read by the window's rules all the same.
    SectorBounds bounds;
    int32_t number = 0;
    // A text that LeadingNumber rejects becomes nullopt rather than a silent 0.
    bounds.first = LeadingNumber(options.first.value_or("0"), number) ? std::optional<int32_t>(number) : std::nullopt;
    bounds.lastFromVolume = !options.last.has_value();
    if (options.last) bounds.last = ParseWholeNumber(*options.last, number) ? std::optional<int32_t>(number) : std::nullopt;
    return bounds;
}

RangeRequest RangeFromOptions(const Options& options) {
    RangeRequest request;
    request.bounds = BoundsFromOptions(options);
    request.mode = options.raw ? ReadMode::Raw : ReadMode::UserData;
    request.destination = options.dest.value_or("");
    // The names carry the option texts as typed, not the parsed numbers. Without --last, lastName
    // is "0" while lastFromVolume leaves the real end to the volume's size.
    request.firstName = options.first.value_or("0");
    request.lastName = options.last.value_or("0");
    return request;
}

void ListFoundStreams(const SearchResult& result, StreamList& list) {
    for (const FoundStream& stream : result.streams) {
        list.AddOrUpdate(StreamRowKey(stream.sector, stream.offset), std::to_string(stream.sector),
                         std::to_string(stream.offset),
                         stream.length ? std::to_string(*stream.length) : std::string(text::kProcessing));
    }
}

}  // namespace reelhound::cli
