// Collects the failed checks of one boot test, each with what was expected.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>

class Checks {
public:
    void expect(bool ok, const std::string& what)
    {
        // A failure is printed and counted but never thrown, so one run reports every failed
        // check.
        if (!ok) {
            std::cerr << "boot: " << what << "\n";
            ++failures_;
        }
    }
    void expect_equal(std::uint32_t got, std::uint32_t want, const std::string& what)
    {
        // For got 0x95 and want 0x96 the message ends ": expected 0x96, got 0x95".
        expect(got == want, what + ": expected 0x" + hex(want) + ", got 0x" + hex(got));
    }
    int failures() const { return failures_; }

    static std::string hex(std::uint32_t value)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        // At least one digit is emitted, so zero gives "0"; digits are prepended lowest nibble
        // first, with no leading zeros.
        do {
            text.insert(text.begin(), digits[value & 15]);
            value >>= 4;
        } while (value);
        return text;
    }

private:
    int failures_ = 0;
};
