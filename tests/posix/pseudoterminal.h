// Runs a piece of code in a child whose controlling terminal and standard
// streams are a fresh pseudo-terminal, and collects what it wrote there.
#pragma once
#include <functional>
#include <string>

namespace pty {

struct result {
    int status = -1;     // exit status, or 128 + the signal that ended it
    std::string output;  // everything the child wrote to the terminal
    bool rawseen = false;  // the terminal left canonical mode at some point
    bool restored = false;  // canonical mode and echo were on at the end
};

// `key`, when not empty, is typed once the child has put the terminal in
// raw mode (it would be flushed away if typed before). The child gets a
// generous alarm so a hang fails the test instead of blocking it.
result run(const std::function<int()>& body, const std::string& key = "");

}  // namespace pty
