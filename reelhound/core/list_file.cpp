/*
 * Saves a stream list as text, one record a line, and reads such a file back. Rows hold their
 * numbers as text, so both directions pass through ListRecord and ParseInt32, which settles what
 * counts as a number. Export writes a temporary file and renames it over the target; import reads
 * the whole file before it clears the list. A failure before those last steps therefore leaves the
 * old file or the old list as it was.
 */
#include "reelhound/core/list_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/path_text.h"
#include "platform/system.h"

namespace reelhound {

namespace {

// Lists are a few kilobytes; anything this large is not a list and is refused before reading.
constexpr int64_t kMaxListFileSize = 64 * 1024 * 1024;

// Accepts spaces around the number, one sign and digits, within 32 bits: " +12 " gives 12, while
// "", "-", "1 2", "12a" and "2147483648" are refused. On failure value is left unchanged.
bool ParseInt32(const std::string& field, int32_t& value) {
    size_t begin = field.find_first_not_of(' ');
    size_t end = field.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    std::string digits = field.substr(begin, end - begin + 1);
    size_t i = (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
    if (i == digits.size()) return false;
    // Checked by hand because strtoll would stop quietly at the first wrong character and return
    // what it had read.
    for (size_t j = i; j < digits.size(); ++j) {
        if (digits[j] < '0' || digits[j] > '9') return false;
    }
    errno = 0;
    long long parsed = std::strtoll(digits.c_str(), nullptr, 10);
    // strtoll clamps numbers beyond its own range and tells so only through errno, hence the reset
    // above.
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// One line: "key",segment,offset,length (the key may also stand without quotes).
bool ParseRecord(const std::string& line, ListRecord& record) {
    // In "A",1,2,3 with the key quoted, close is 2 and pos goes to the comma at 3; in the unquoted
    // form pos is the comma itself. Either way the step below lands on the first number. A quoted
    // key may contain commas.
    size_t pos = 0;
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) return false;
        record.key = line.substr(1, close - 1);
        pos = close + 1;
        if (pos >= line.size() || line[pos] != ',') return false;
    } else {
        pos = line.find(',');
        if (pos == std::string::npos) return false;
        record.key = line.substr(0, pos);
        // Such a key could not be written back in quotes.
        if (record.key.find('"') != std::string::npos) return false;
    }
    ++pos;
    int32_t* numbers[3] = {&record.segment, &record.offset, &record.length};
    for (int i = 0; i < 3; ++i) {
        size_t comma = line.find(',', pos);
        bool last = i == 2;
        // The first two numbers must be followed by a comma and the third must not, so a line with
        // too few or too many fields is refused.
        if (last != (comma == std::string::npos)) return false;
        std::string field = line.substr(pos, last ? std::string::npos : comma - pos);
        if (!ParseInt32(field, *numbers[i])) return false;
        // After the last field comma is npos and this wraps to 0, but the loop ends before pos is
        // used again.
        pos = comma + 1;
    }
    return true;
}

// A temporary name beside the list that names nothing yet, so that writing it replaces no file of
// the user's (a disc image may well be called "<list>.part").
std::string FreeTemporaryName(const std::string& path) {
    std::string name = path + ".part";
    std::error_code error;
    // For "a.fls" this tries "a.fls.part", then "a.fls.part1", "a.fls.part2" and so on. If a name
    // cannot be examined, exists returns false and that name is taken; the open then reports the
    // problem.
    for (int n = 1; std::filesystem::exists(platform::PathOf(name), error); ++n) {
        name = path + ".part" + std::to_string(n);
    }
    return name;
}

}  // namespace

// Applies the same test as ListRecords, so a caller can tell beforehand whether a row would be
// left out of the file. The parsed number itself is thrown away.
bool RowFitsListFile(const StreamRow& row) {
    int32_t number = 0;
    return ParseInt32(row.segment, number) && ParseInt32(row.offset, number) && ParseInt32(row.length, number);
}

std::vector<ListRecord> ListRecords(const StreamList& list) {
    std::vector<ListRecord> records;
    for (const StreamRow& row : list.Rows()) {
        ListRecord record;
        record.key = row.key;
        // A "Processing..." row (or any cell that is not a 32-bit integer) is left out.
        if (!ParseInt32(row.segment, record.segment) || !ParseInt32(row.offset, record.offset) ||
            !ParseInt32(row.length, record.length)) {
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The field order must match what ParseRecord reads: key, segment, offset, length.
std::string FormatListRecord(const ListRecord& record) {
    return "\"" + record.key + "\"," + std::to_string(record.segment) + "," + std::to_string(record.offset) + "," +
           std::to_string(record.length);
}

std::string FormatListFile(const StreamList& list) {
    std::string text;
    for (const ListRecord& record : ListRecords(list)) text += FormatListRecord(record) + "\r\n";
    return text;
}

// Lines that are no record, blank ones included, are skipped without failing the rest. Both CR LF
// and plain LF endings work, and the last line needs none.
std::vector<ListRecord> ParseListFile(const std::string& text) {
    std::vector<ListRecord> records;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ListRecord record;
        if (ParseRecord(line, record)) records.push_back(std::move(record));
        pos = end + 1;
    }
    return records;
}

// "list" becomes "list.fls", while "list.txt" stays as typed.
std::string ListFilePathWithExtension(const std::string& path) {
    return path.find('.') == std::string::npos ? path + ".fls" : path;
}

ListFileResult ExportStreamList(const StreamList& list, const std::string& path) {
    ListFileResult result;
    std::string text = FormatListFile(list);
    // Beside the target and so normally on the same volume, where a rename needs no copying.
    std::string partial = FreeTemporaryName(path);
    platform::File file;
    if (!file.Open(partial, platform::OpenMode::CreateWrite)) {
        result.systemError = file.LastError();
        return result;
    }
    bool written = file.Write(text.data(), text.size());
    // Closed whether or not the write succeeded: the file has to be closed before it is removed or
    // renamed, and closing may itself report a failed write.
    bool closed = file.Close();
    if (!written || !closed) {
        result.systemError = file.LastError();
        platform::RemoveFile(partial);
        return result;
    }
    std::error_code error;
    // Replaces an existing list in one step, so the old one stays until the new one is complete.
    std::filesystem::rename(platform::PathOf(partial), platform::PathOf(path), error);
    if (error) {
        result.systemError = static_cast<uint32_t>(error.value());
        platform::RemoveFile(partial);
        return result;
    }
    result.ok = true;
    return result;
}

ListFileResult ImportStreamList(StreamList& list, const std::string& path) {
    ListFileResult result;
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) {
        result.systemError = file.LastError();
        return result;
    }
    int64_t size = file.Size();
    // A size that cannot be found gives a system error; one over the limit sets tooLarge with
    // error 0, so the caller can tell the two apart.
    if (size < 0 || size > kMaxListFileSize) {
        result.systemError = size < 0 ? file.LastError() : 0;
        result.tooLarge = size >= 0;
        return result;
    }
    std::string text(static_cast<size_t>(size), '\0');
    int64_t total = 0;
    // A read may return less than asked for, so it repeats until size is reached. A return of 0
    // means the file ended early, and the text is then cut to what arrived.
    while (total < size) {
        int64_t got = file.Read(text.data() + total, static_cast<size_t>(size - total));
        if (got < 0) {
            result.systemError = file.LastError();
            return result;
        }
        if (got == 0) break;
        total += got;
    }
    text.resize(static_cast<size_t>(total));
    // The list changes only once the whole file has been read.
    list.Clear();
    // Numbers go through int32_t and back, so the rows show them in plain form: "+07" in the file
    // becomes "7".
    for (const ListRecord& record : ParseListFile(text)) {
        list.Add(record.key, std::to_string(record.segment), std::to_string(record.offset),
                 std::to_string(record.length));
    }
    result.ok = true;
    return result;
}

}  // namespace reelhound
