// What the wildcard matcher asks of the system: wildcard_posix.cpp and
// wildcard_windows.cpp answer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "wildcard.h"

namespace tools {

// The names in `folder` ("" for the current one, else ending in a slash)
// that `namepattern` matches and `kinds` allows, in the folder's order.
std::vector<std::string> folderentries(const std::string& folder, std::string_view namepattern,
                                       entries kinds);

}  // namespace tools
