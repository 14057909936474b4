// set /a: cmd's integer expressions, 32-bit, with its operators,
// assignments and variables read by name.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace posix {

struct arithmetic {
    bool ok = true;
    std::int32_t value = 0;
    std::string error;  // cmd's message when not ok
};

arithmetic evaluate(std::string_view expression,
                    const std::function<std::optional<std::string>(std::string_view)>& get,
                    const std::function<void(const std::string&, const std::string&)>& set);

}  // namespace posix
