// padbin's arithmetic: the multiple from the command line and the padding.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tools::padbin {

// More padding than this is surely a mistyped N, not a wish.
constexpr std::uint64_t maxpadding = std::uint64_t{1} << 30;

// The pad byte: erased flash reads 0xFF, so a flash cart writes it fastest.
constexpr unsigned char fill = 0xFF;

// Parses N as C's strtoul(text, NULL, 0) reads it: 0x or 0X then hex, a
// leading 0 then octal, otherwise decimal. Unlike strtoul it refuses what
// would be a silent surprise: no sign, no blanks, no junk after the digits,
// no 0 and no overflow. Returns "" or an error.
std::string parsemultiple(std::string_view text, std::uint64_t& multiple);

// The number of pad bytes that bring `size` up to a multiple of `multiple`
// (0 when it is one already). Returns "" or an error when that would be
// more than `maxpadding` bytes.
std::string paddingfor(std::uint64_t size, std::uint64_t multiple, std::uint64_t& padding);

}  // namespace tools::padbin
