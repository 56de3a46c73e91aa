#pragma once
// How a value field's text becomes a number and back: hex or decimal digits, spaces ignored,
// unsigned 32-bit arithmetic that wraps, and the range messages.

#include <cstdint>
#include <string>
#include <string_view>

namespace quavern::ui {

enum class FieldBase { Hex, Decimal };

// False when a character is neither a digit of the base nor a space. An empty text gives 0.
bool ParseFieldText(std::string_view text, FieldBase base, uint32_t& value);

// The normal form a field shows: "%X" or "%d".
std::string FormatFieldValue(uint32_t value, FieldBase base);

// The message for a value outside min..max.
std::string RangeMessage(uint32_t min, uint32_t max, FieldBase base);

}  // namespace quavern::ui
