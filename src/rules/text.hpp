// Text as Windows hands it over and takes it back: UTF-16, unit for unit.
// Nothing here re-encodes or validates surrogates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nvim_here {

using Text = std::u16string;
using TextView = std::u16string_view;

// The parts one after another.
Text joined(std::initializer_list<TextView> parts);

// Folds ASCII letters to upper case and leaves every other unit as it is.
Text ascii_upper(TextView text);

Text decimal(std::uint64_t value);
Text hexadecimal(std::uint64_t value);  // lowercase, with 0x, no leading zeros

// Widens ASCII and puts U+FFFD in place of every other byte; for the source
// locations the compiler gives.
Text from_ascii(std::string_view text);

// The file's name without the directories before it.
TextView file_base_name(TextView path);

}  // namespace nvim_here
