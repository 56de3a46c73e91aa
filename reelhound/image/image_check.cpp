/*
 * Detects an image's format and runs the check that suits it, gathering the outcome in one
 * ImageCheck. CSO and ZSO images have their blocks decoded in order; a CHD has its hunks hashed as
 * well, and the digests compared with those in its header. Other formats are only opened, so
 * checkable stays false for them. Ownership of the open source moves into the checker, while the
 * ImageCheck is filled in place and returned however far the check came.
 */
#include "reelhound/image/image_check.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/byte_source.h"
#include "platform/system.h"
#include "reelhound/image/block_read_ahead.h"
#include "reelhound/image/ciso_image.h"
#include "reelhound/image/image_format.h"
#if defined(REELHOUND_HAVE_CHD)
#include "reelhound/image/chd_file.h"
#include "reelhound/image/sha1.h"
#endif

namespace reelhound {

namespace {

// A block check stops listing after this many: a badly damaged image says so in a screenful.
constexpr size_t kMostListed = 50;

// The list ends at 51 lines: 50 as given, then one notice. After that the size is 51, neither
// branch applies, and later lines are dropped.
void NoteDamage(ImageCheck& check, const std::string& line) {
    if (check.damage.size() < kMostListed) {
        check.damage.push_back(line);
    } else if (check.damage.size() == kMostListed) {
        check.damage.push_back("(further damage not listed)");
    }
}

void CheckCiso(std::unique_ptr<platform::ByteSource> source, CisoKind kind, ImageCheck& check) {
    std::unique_ptr<BlockStore> store = OpenCisoBlocks(std::move(source), kind, check.error);
    if (!store) return;
    check.opened = true;
    check.checkable = true;
    check.unit = "block";
    check.units = store->BlockCount();
    // Blocks under 16 KiB are decoded with one thread, larger ones with as many as DecodeThreads()
    // gives: 2048-byte blocks take the first case, 16384-byte blocks the second.
    BlockReadAhead blocks(*store, store->BlockBytes() < 16 * 1024 ? 1 : DecodeThreads());
    for (uint64_t b = 0; b < store->BlockCount(); ++b) {
        BlockStatus status;
        if (!blocks.Block(b, status)) {
            // A system error ends the walk at once and goes to error and systemError; a block that
            // merely fails to decode is listed and the walk goes on.
            if (status.systemError != 0) {
                check.error = status.error;
                check.systemError = status.systemError;
                return;
            }
            NoteDamage(check, status.error);
        }
    }
}

#if defined(REELHOUND_HAVE_CHD)

// High half of each byte first, so 0xA9 gives "a9" and a digest gives 40 characters.
std::string Hex(const Sha1::Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

void CheckChd(std::unique_ptr<platform::ByteSource> source, ImageCheck& check) {
    std::unique_ptr<ChdFile> file = ChdFile::Open(std::move(source), check.error);
    if (!file) return;
    check.opened = true;
    check.checkable = true;
    check.unit = "hunk";
    check.units = file->BlockCount();
    const ChdHeader& header = file->Header();

    // The data's SHA-1 over the logical bytes, hunk by hunk in order.
    Sha1 data;
    bool whole = true;
    uint64_t left = header.logicalBytes;
    for (uint64_t h = 0; h < file->BlockCount(); ++h) {
        const uint8_t* hunk = file->Hunk(h);
        // The last hunk can reach past the logical data, and its surplus must stay out of the
        // hash: 10000 logical bytes in 4096-byte hunks count as 4096, 4096 and 1808. The minimum
        // also keeps left from wrapping below zero.
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, header.hunkBytes));
        left -= size;
        if (!hunk) {
            NoteDamage(check, file->ErrorText());
            whole = false;
            continue;
        }
        data.Update(hunk, size);
    }
    // With a hunk missing the digest means nothing, so sha1 stays empty and no mismatch is added
    // to the damage already listed.
    if (!whole) return;
    const Sha1::Digest found = data.Final();
    check.sha1 = Hex(found);
    if (header.rawSha1 == Sha1::Digest{}) {
        check.noStoredSha1 = true;
        return;
    }
    if (found != header.rawSha1) {
        NoteDamage(check, "The CHD image's data does not match its SHA-1 (stored " + Hex(header.rawSha1) +
                              ", found " + check.sha1 + ").");
        return;
    }
    // The image's SHA-1 covers the data's and, in sorted order, each marked metadata entry's tag
    // and SHA-1.
    std::vector<std::array<uint8_t, 24>> entries;
    for (const ChdMetadata& m : file->Metadata()) {
        // Entries without flag bit 0 are not part of the image's SHA-1; hashing one would make a
        // sound image differ.
        if ((m.flags & 1) == 0) continue;
        std::array<uint8_t, 24> entry{};
        // The tag goes in big-endian, 0x01020304 as 01 02 03 04, followed by the 20 digest bytes.
        for (int i = 0; i < 4; ++i) entry[static_cast<size_t>(i)] = static_cast<uint8_t>(m.tag >> (24 - 8 * i));
        Sha1 one;
        one.Update(m.data.data(), m.data.size());
        const Sha1::Digest digest = one.Final();
        std::copy(digest.begin(), digest.end(), entry.begin() + 4);
        entries.push_back(entry);
    }
    // Arrays compare byte by byte, so entries are ordered by tag and then by digest, whatever
    // their order in the file.
    std::sort(entries.begin(), entries.end());
    Sha1 overall;
    overall.Update(found.data(), found.size());
    for (const auto& entry : entries) overall.Update(entry.data(), entry.size());
    if (overall.Final() != header.sha1) {
        NoteDamage(check, "The CHD image's metadata (its track list) does not match the image's SHA-1.");
    }
}

#endif

}  // namespace

ImageCheck CheckImageFile(const std::string& path) {
    ImageCheck check;
    uint32_t code = 0;
    auto source = platform::FileByteSource::Open(path, code);
    if (!source) {
        check.error = platform::SystemErrorText(code);
        check.systemError = code;
        return check;
    }
    const ImageFormatRow& row = DetectImageFormatRow(*source, path);
    check.formatName = row.name;
    switch (row.kind) {
    case ImageFormatKind::Cso: CheckCiso(std::move(source), CisoKind::Cso, check); break;
    case ImageFormatKind::Zso: CheckCiso(std::move(source), CisoKind::Zso, check); break;
    case ImageFormatKind::Chd:
#if defined(REELHOUND_HAVE_CHD)
        CheckChd(std::move(source), check);
#else
        // Called only for the message it leaves in error; the result is dropped and opened stays
        // false.
        row.open(std::move(source), nullptr, check.error);
#endif
        break;
    default: {
        // Plain images hold only the sectors; opening shows at least that they are whole.
        source.reset();
        check.opened = OpenDiscImageFile(path, check.error, check.systemError) != nullptr;
        break;
    }
    }
    return check;
}

}  // namespace reelhound
