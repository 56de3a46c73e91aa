#pragma once
// Stream-list files (.fls): one line per row, "key",segment,offset,length, CR LF line ends.

#include <cstdint>
#include <string>
#include <vector>

#include "reelhound/core/stream_list.h"

namespace reelhound {

struct ListRecord {
    std::string key;
    int32_t segment = 0;
    int32_t offset = 0;
    int32_t length = 0;
};

// The file text of a list: rows whose three cells are not all 32-bit integers are left out.
std::string FormatListFile(const StreamList& list);
// The records that text holds, in order, and one record's line without its line end.
std::vector<ListRecord> ListRecords(const StreamList& list);
std::string FormatListRecord(const ListRecord& record);
// Whether FormatListFile writes the row: its three cells are all 32-bit integers.
bool RowFitsListFile(const StreamRow& row);
// Records of a file text, in order; unreadable records are skipped (reading resumes at the next line).
std::vector<ListRecord> ParseListFile(const std::string& text);

struct ListFileResult {
    bool ok = false;
    uint32_t systemError = 0;  // for the reason text when !ok
    bool tooLarge = false;     // import: the file is far larger than any list
};

// Export: the path gets ".fls" when it contains no "." anywhere. The file is written in full to a
// temporary name first, so a failed write never leaves a half list in place of a good one.
std::string ListFilePathWithExtension(const std::string& path);
ListFileResult ExportStreamList(const StreamList& list, const std::string& path);
// Import: on success the list is emptied and rebuilt (first key wins); on failure it is unchanged.
ListFileResult ImportStreamList(StreamList& list, const std::string& path);

}  // namespace reelhound
