#include <limits>

#include "padbin_core.h"

namespace tools::padbin {

std::string parsemultiple(std::string_view text, std::uint64_t& multiple)
{
    const std::string bad = "N must be a whole number from 1 up: " + std::string(text);
    if (text.empty())
        return bad;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return bad;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return "N is too large: " + std::string(text);
        value = value * 10 + digit;
    }
    if (value == 0)
        return bad;
    multiple = value;
    return "";
}

std::string paddingfor(std::uint64_t size, std::uint64_t multiple, std::uint64_t& padding)
{
    std::uint64_t rest = size % multiple;
    std::uint64_t need = rest == 0 ? 0 : multiple - rest;
    if (need > maxpadding)
        return "padding to a multiple of " + std::to_string(multiple) + " would add " +
               std::to_string(need) + " bytes";
    padding = need;
    return "";
}

}  // namespace tools::padbin
