#pragma once
// The Name column of the stream list: the disc file that holds a stream's first byte, read with
// the file-system reader through whatever plugin is bound (its open, read and close calls, as the
// jobs make them). Portable, so the window's tests run it on the engine's fakes.

#include <cstdint>
#include <string>

#include "reelhound/core/cdvd.h"
#include "reelhound/core/stream_list.h"
#include "reelhound/fs/iso9660.h"

namespace rhwin {

// The disc's file system: the disc opened, its ISO 9660 tree read, the disc closed. A volume that
// is not ok when the disc does not open or holds no file system the reader knows.
reelhound::fs::Volume ReadDiscVolume(reelhound::Cdvd& cdvd);
// The same on a disc a job holds open.
reelhound::fs::Volume ReadOpenDiscVolume(reelhound::Cdvd& cdvd);

// "OPENING.PSS" when the byte at sector/offset is the file's first, "MOVIE/INTRO.PSS +0x800" with
// its offset in the file otherwise; empty when no file holds it.
std::string StreamFileName(const reelhound::fs::Volume& volume, int32_t sector, int32_t offset);

// Every row named from volume; rows whose Segment or Offset is no number get no name.
void NameRows(reelhound::StreamList& list, const reelhound::fs::Volume& volume);

}  // namespace rhwin
