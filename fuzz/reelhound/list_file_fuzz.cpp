// Any file text read as a stream list: no crash, and what was read is written back and read
// again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reelhound/core/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<reelhound::ListRecord> records = reelhound::ParseListFile(text);
    reelhound::StreamList list;
    for (const reelhound::ListRecord& r : records) {
        list.Add(r.key, std::to_string(r.segment), std::to_string(r.offset), std::to_string(r.length));
    }
    std::vector<reelhound::ListRecord> again = reelhound::ParseListFile(reelhound::FormatListFile(list));
    if (again.size() != list.Count()) std::abort();
    for (size_t i = 0; i < again.size(); ++i) {
        const reelhound::StreamRow& row = list.Row(i);
        if (again[i].key != row.key || std::to_string(again[i].segment) != row.segment ||
            std::to_string(again[i].offset) != row.offset || std::to_string(again[i].length) != row.length) {
            std::abort();
        }
    }
    return 0;
}
