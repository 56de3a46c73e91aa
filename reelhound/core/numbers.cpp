/*
 * Reads whole numbers from typed text. NumberLength finds how far a number reaches, and
 * RoundToInt32 converts just that piece. ParseCellNumber refuses text with anything but blanks
 * around the number, while LeadingNumber ignores what follows it.
 */
#include "reelhound/core/numbers.h"

#include <cmath>
#include <cstdlib>

namespace reelhound {

namespace {

// Length of the number (sign, digits, fraction) at text[i]; 0 when none.
size_t NumberLength(const std::string& text, size_t i) {
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" are numbers, but "." and
    // "-" are not.
    return digits == 0 ? 0 : i - start;
}

bool RoundToInt32(const std::string& number, int32_t& value) {
    double parsed = std::strtod(number.c_str(), nullptr);
    double rounded = std::nearbyint(parsed);  // the default mode rounds halves to even
    // Checked before the cast, which is undefined outside the range. 2147483647.4 rounds down and
    // passes; 2147483647.5 rounds up and fails, leaving value untouched.
    if (!std::isfinite(rounded) || rounded < INT32_MIN || rounded > INT32_MAX) return false;
    value = static_cast<int32_t>(rounded);
    return true;
}

}  // namespace

bool ParseCellNumber(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t length = NumberLength(text, i);
    if (length == 0) return false;
    size_t end = i + length;
    while (end < text.size() && text[end] == ' ') ++end;
    if (end != text.size()) return false;
    return RoundToInt32(text.substr(i, length), value);
}

bool LeadingNumber(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t length = NumberLength(text, i);
    if (length == 0) {
        value = 0;
        return true;
    }
    return RoundToInt32(text.substr(i, length), value);
}

}  // namespace reelhound
