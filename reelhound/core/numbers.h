#pragma once
// Reading the numbers users type into sector boxes and list cells.

#include <cstdint>
#include <string>

namespace reelhound {

// A cell that holds a number (sign, digits, optional fraction, blanks around), rounded to the
// nearest whole number (halves to even); false when it is not a number or lies outside 32 bits.
bool ParseCellNumber(const std::string& text, int32_t& value);
// The number at the start of a text, rounded as above; 0 when the text does not begin with one.
// False only when that number lies outside 32 bits.
bool LeadingNumber(const std::string& text, int32_t& value);

}  // namespace reelhound
