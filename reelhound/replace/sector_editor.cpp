/*
 * Edits blocks of stored sectors in memory as a plan directs. EditBlock picks the touched sectors,
 * EditSector unwraps and rebuilds raw ones, and FillFromNewFile or SetSizes supplies the new user
 * data. Two positions carry over between calls, the new file's read position and nextRecord_, so
 * an editor serves one ascending pass and cannot go back.
 */
#include "reelhound/replace/sector_editor.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"
#include "media/cd_sector.h"
#include "platform/system.h"

namespace reelhound::replace {

namespace {

namespace cd = media::cd;

constexpr int kUserBytes = 2048;

}  // namespace

std::string FileFailure(const std::string& what, uint32_t systemError) {
    return systemError == 0 ? what : what + " (" + platform::SystemErrorText(systemError) + ")";
}

// Layout, plan and file are held by reference and must outlive the editor.
SectorEditor::SectorEditor(const ImageLayout& layout, const ReplacementPlan& plan, platform::File& newFile)
    : layout_(layout), plan_(plan), newFile_(newFile), raw_(layout.storedBytes == cd::kRawSectorBytes) {}

bool SectorEditor::EditBlock(int64_t first, int64_t count, uint8_t* block, std::string& error) {
    const int64_t end = first + count;
    const int64_t extentEnd = static_cast<int64_t>(plan_.firstSector) + plan_.sectorCount;
    // The extent is clipped to the block: for sectors 2000 to 2099, the block 1024 to 2047 fills
    // the first 48 and the next block continues at 2048.
    for (int64_t s = std::max<int64_t>(first, plan_.firstSector); s < std::min(end, extentEnd); ++s) {
        if (!EditSector(s, block + (s - first) * layout_.storedBytes, true, error)) return false;
    }
    while (nextRecord_ < plan_.records.size() && plan_.records[nextRecord_].sector < end) {
        const uint32_t sector = plan_.records[nextRecord_].sector;
        // A sector with several records is edited once, since SetSizes handles all of them; the
        // loop below then steps past the rest.
        if (sector >= first && !EditSector(sector, block + (sector - first) * layout_.storedBytes, false, error)) {
            return false;
        }
        while (nextRecord_ < plan_.records.size() && plan_.records[nextRecord_].sector == sector) ++nextRecord_;
    }
    return true;
}

bool SectorEditor::EditSector(int64_t sector, uint8_t* stored, bool inExtent, std::string& error) {
    // Without raw framing, the stored bytes are the user data and are edited directly.
    if (!raw_) return inExtent ? FillFromNewFile(sector, stored, error) : (SetSizes(sector, stored), true);
    cd::SectorKind kind = cd::SectorKind::Mode1;
    int userOffset = 16;
    // Byte 15 of a raw sector is its mode. In mode 2 an 8-byte subheader comes before the data,
    // moving it from 16 to 24, and bit 0x20 of the submode at byte 18 marks Form 2, which does not
    // hold 2048-byte user data.
    if (stored[15] == 2) {
        kind = (stored[18] & 0x20) != 0 ? cd::SectorKind::Mode2Form2 : cd::SectorKind::Mode2Form1;
        userOffset = 24;
    }
    if ((stored[15] != 1 && stored[15] != 2) || kind == cd::SectorKind::Mode2Form2) {
        error = "sector " + std::to_string(sector) + " is not a 2048-byte data sector; nothing is written";
        return false;
    }
    uint8_t user[kUserBytes];
    uint8_t subheader[8];
    // Copied out first, because BuildSector receives stored as its destination.
    std::memcpy(user, stored + userOffset, kUserBytes);
    std::memcpy(subheader, stored + 16, sizeof subheader);
    if (inExtent) {
        if (!FillFromNewFile(sector, user, error)) return false;
    } else {
        SetSizes(sector, user);
    }
    // The header keeps the address the sector had; a header that is not BCD gets its place.
    int64_t address = sector;
    cd::SectorFromHeader(stored, address);
    cd::BuildSector(kind, address, user, stored, subheader);
    return true;
}

bool SectorEditor::FillFromNewFile(int64_t sector, uint8_t* user, std::string& error) {
    // This offset sets the length to take, not a seek; the bytes come from wherever the last call
    // stopped. A new size of 5000 in 3 sectors takes 2048, 2048 and 904 bytes, with 1144 zeros
    // after them; sectors beyond the new size become all zeros, so no old data remains.
    const uint64_t at = static_cast<uint64_t>(sector - plan_.firstSector) * kUserBytes;
    const uint64_t take = at >= plan_.newSize ? 0 : std::min<uint64_t>(kUserBytes, plan_.newSize - at);
    uint64_t got = 0;
    while (got < take) {
        const int64_t n = newFile_.Read(user + got, static_cast<size_t>(take - got));
        if (n <= 0) {
            error = n < 0 ? FileFailure("the new file cannot be read", newFile_.LastError())
                          : "the new file became shorter while it was read";
            return false;
        }
        got += static_cast<uint64_t>(n);
    }
    std::memset(user + take, 0, kUserBytes - take);
    return true;
}

void SectorEditor::SetSizes(int64_t sector, uint8_t* user) {
    for (const RecordPlace& record : plan_.records) {
        if (record.sector != sector) continue;
        const uint32_t size = static_cast<uint32_t>(plan_.newSize);
        // ISO 9660 stores the data length twice, little-endian at byte 10 of the record and
        // big-endian at byte 14, and both must agree. 5000 is written as 88 13 00 00 and then 00
        // 00 13 88.
        media::PutLe32(user + record.offset + 10, size);
        media::PutBe32(user + record.offset + 14, size);
    }
}

}  // namespace reelhound::replace
