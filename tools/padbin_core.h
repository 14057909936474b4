// padbin's arithmetic: the multiple from the command line and the padding.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tools::padbin {

// More padding than this is surely a mistyped N, not a wish.
constexpr std::uint64_t maxpadding = std::uint64_t{1} << 30;

// Parses N: plain decimal digits, at least 1, no sign, no junk, no overflow.
// Returns "" or an error.
std::string parsemultiple(std::string_view text, std::uint64_t& multiple);

// The number of zero bytes that bring `size` up to a multiple of `multiple`
// (0 when it is one already). Returns "" or an error when that would be
// more than `maxpadding` bytes.
std::string paddingfor(std::uint64_t size, std::uint64_t multiple, std::uint64_t& padding);

}  // namespace tools::padbin
