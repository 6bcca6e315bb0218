// Turns a fuzzer's bytes into UTF-16 units: any unit at all, unpaired
// surrogates and NULs included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/text.hpp"

inline nvim_here::Text units_of(const std::uint8_t* data, std::size_t size) {
  nvim_here::Text units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return units;
}

// Ends the run loudly: libFuzzer keeps the input that got here.
#define FUZZ_CHECK(condition)           \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (false)
