/*
 * Loads a whole file into memory, takes its video bytes either as they stand or gathered from the
 * packets of a program stream, and times each picture in them. ReadVideoStream leads: ReadWhole
 * fills the buffer, VideoPayloads runs only when the buffer starts with a pack, and one scan over
 * start codes then collects offsets and display positions. Times are worked out after the scan,
 * because the delay they share depends on whether any picture turned out to be reordered.
 */
#include "reelhound/pss_edit/video_elementary.h"

#include <algorithm>
#include <cmath>

#include "media/program_stream.h"
#include "platform/file.h"
#include "platform/system.h"

namespace reelhound::pss {

namespace {

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kGroupStart = 0xB8;

// Frames per second of the sequence header's frame_rate_code 1..8, as a fraction.
constexpr int kRates[9][2] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                              {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    platform::File file;
    int64_t size = -1;
    if (!file.Open(path, platform::OpenMode::Read) || (size = file.Size()) < 0) {
        error = "cannot open " + path + " (" + platform::SystemErrorText(file.LastError()) + ")";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    int64_t got = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the size is
    // reached. An end before that counts as a failure, while an empty file succeeds with no bytes.
    while (got < size) {
        const int64_t n = file.Read(bytes.data() + got, static_cast<size_t>(size - got));
        if (n <= 0) {
            error = "cannot read " + path;
            return false;
        }
        got += n;
    }
    return true;
}

// The payloads of the first video stream of a program stream, in order.
std::vector<uint8_t> VideoPayloads(const std::vector<uint8_t>& stream) {
    media::mpeg::ProgramStreamWalker walker(stream.data(), stream.size());
    media::mpeg::Unit unit;
    std::vector<uint8_t> video;
    int code = -1;
    while (walker.Next(unit)) {
        // Stream ids 0xE0 to 0xEF are video; the first one that carries a payload is kept, and
        // packets of the others are passed over.
        if (unit.kind != media::mpeg::UnitKind::Packet || (unit.code & 0xF0) != 0xE0 || unit.payloadSize <= 0) continue;
        if (code < 0) code = unit.code;
        if (unit.code != code) continue;
        // A packet cut short by the end of the file gives what it holds.
        const int64_t end = std::min<int64_t>(unit.payloadOffset + unit.payloadSize, static_cast<int64_t>(stream.size()));
        if (unit.payloadOffset >= end) continue;
        video.insert(video.end(), stream.begin() + unit.payloadOffset, stream.begin() + end);
    }
    return video;
}

}  // namespace

bool ReadVideoStream(const std::string& path, VideoStream& video, std::string& error) {
    // Cleared first, so pictures of an earlier call cannot mix with the new ones.
    video = VideoStream();
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, bytes, error)) return false;
    if (bytes.size() >= 5 && media::mpeg::IsPackStart(bytes.data())) {
        video.bytes = VideoPayloads(bytes);
    } else {
        video.bytes = std::move(bytes);
    }
    const std::vector<uint8_t>& es = video.bytes;
    if (es.size() < 12 || es[0] != 0 || es[1] != 0 || es[2] != 1 || es[3] != kSequenceHeader) {
        error = path + " holds no MPEG video that starts with a sequence header";
        return false;
    }
    // Byte 7 holds the aspect ratio in its high half and the frame rate code in its low half. Code
    // 0 must be refused, since its table entry would make the division below one by zero.
    const int rateCode = es[7] & 0x0F;
    if (rateCode < 1 || rateCode > 8) {
        error = path + ": the sequence header's frame rate code " + std::to_string(rateCode) + " is not one of 1..8";
        return false;
    }
    // Kept as a fraction: 25 pictures a second give 3600 ticks, but 24000/1001 gives 3753.75.
    const double ticks = 90000.0 * kRates[rateCode][1] / kRates[rateCode][0];
    // Display order from each group's temporal references; one picture of delay when any picture
    // is shown after a later-decoded one (B pictures).
    std::vector<int64_t> display;
    int64_t groupFirst = 0;
    bool reordered = false;
    // The bound leaves six readable bytes, enough for the start code and the two bytes that hold
    // the temporal reference.
    for (size_t p = 0; p + 6 <= es.size(); ++p) {
        if (es[p] != 0 || es[p + 1] != 0 || es[p + 2] != 1) continue;
        if (es[p + 3] == kGroupStart) groupFirst = static_cast<int64_t>(video.pictures.size());
        if (es[p + 3] != kPictureStart) continue;
        // Ten bits: eight from the first byte and the top two of the next, so 0x01 0x40 gives 5.
        const int temporal = es[p + 4] << 2 | es[p + 5] >> 6;
        const int64_t index = static_cast<int64_t>(video.pictures.size());
        display.push_back(groupFirst + temporal);
        // Decode order I P B B with references 0, 3, 1, 2 differs from the indices 0, 1, 2, 3, so
        // the stream counts as reordered.
        reordered = reordered || groupFirst + temporal != index;
        video.pictures.push_back({static_cast<int64_t>(p), 0, 0});
    }
    if (video.pictures.empty()) {
        error = path + " holds no picture";
        return false;
    }
    const int64_t delay = reordered ? 1 : 0;
    for (size_t i = 0; i < video.pictures.size(); ++i) {
        // Each time is rounded from the index, not summed from frameTicks, so rounding errors do
        // not pile up: at 3753.75 ticks picture 4 falls on 15015, not 15016.
        video.pictures[i].dts = std::llround(static_cast<double>(i) * ticks);
        // For that I P B B at 25 per second the decode times are 0, 3600, 7200, 10800 and the
        // presentation times 3600, 14400, 7200, 10800. Without the delay the first B picture would
        // be shown before it is decoded.
        video.pictures[i].pts = std::llround(static_cast<double>(display[i] + delay) * ticks);
    }
    video.frameTicks = std::llround(ticks);
    video.seconds = static_cast<double>(video.pictures.size()) * ticks / 90000.0;
    return true;
}

}  // namespace reelhound::pss
