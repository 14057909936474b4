/*
 * Turns padbin's N into a number and works out the pad length. parsemultiple() picks the base from
 * the prefix and builds the value digit by digit with an overflow check, and paddingfor() takes
 * the gap from the remainder.
 */
#include <limits>

#include "padbin_core.h"

namespace tools::padbin {

std::string parsemultiple(std::string_view text, std::uint64_t& multiple)
{
    const std::string bad = "N must be a whole number from 1 up: " + std::string(text);
    unsigned base = 10;
    std::string_view digits = text;
    // "0x" alone fails this length test, falls to the octal branch, and is refused at 'x'. "0"
    // alone stays decimal and is refused as zero.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return bad;
    std::uint64_t value = 0;
    for (char c : digits) {
        // Any character that is not a hex digit maps to 99, which is at least every base, so it is
        // refused.
        unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                : 99;
        if (digit >= base)
            return bad;
        // value * base + digit fits exactly when value is at most (max - digit) / base. Testing
        // that way keeps the multiplication from overflowing.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            return "N is too large: " + std::string(text);
        value = value * base + digit;
    }
    if (value == 0)
        return bad;
    multiple = value;
    return "";
}

std::string paddingfor(std::uint64_t size, std::uint64_t multiple, std::uint64_t& padding)
{
    std::uint64_t rest = size % multiple;
    // For size 1000 and multiple 256, the remainder is 232, so 24 bytes are needed.
    std::uint64_t need = rest == 0 ? 0 : multiple - rest;
    if (need > maxpadding)
        return "padding to a multiple of " + std::to_string(multiple) + " would add " +
               std::to_string(need) + " bytes";
    padding = need;
    return "";
}

}  // namespace tools::padbin
