// Write beside, then rename over the target: a reader finds the old file
// or the whole new one, never a part, and a temporary never outlives us,
// whatever signal ends us meanwhile.
#pragma once
#include <functional>
#include <string>

namespace replace {

// Creates a new file under a name `name` gives for `target` (random, a new
// one each call) that did not exist before: never following a link or
// truncating anything, a taken name is passed over for the next. It gets
// the mode a new file gets, and is
// removed should a signal end us before commit() or discard(). -1 with
// errno set when it cannot; `temp` holds the last name tried.
int create(const std::string& target, std::string& temp,
           const std::function<std::string(const std::string&)>& name);

// Closes `fd` and puts `temp` in place of `target`, giving it an existing
// target's permissions when `keepmode`. False with errno set; `fd` is
// closed all the same, and the temporary is left for discard(-1, temp).
bool commit(int fd, const std::string& temp, const std::string& target, bool keepmode);

// Closes `fd` (when not -1) and removes the temporary.
void discard(int fd, const std::string& temp);

}  // namespace replace
