#include "gbfs_kinds.h"

namespace tools::gbfs {

// Nothing to save where inputs are not opened at the look: every name is
// looked at by path.
regularfiles::regularfiles(const std::string&) {}

}  // namespace tools::gbfs
