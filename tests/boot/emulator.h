// A GBA cartridge running headless in libmgba, for tests that read its
// memory and picture after some frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mCore;

class Emulator {
public:
    // Loads the cartridge; throws std::runtime_error when libmgba cannot.
    explicit Emulator(const std::string& rom);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void run_frames(int count);
    std::uint32_t read32(std::uint32_t address);
    std::uint16_t read16(std::uint32_t address);
    // 0x00BBGGRR, as the renderer wrote it.
    std::uint32_t pixel(unsigned x, unsigned y) const;

private:
    mCore* core_ = nullptr;
    unsigned width_ = 0;
    unsigned height_ = 0;
    std::vector<std::uint32_t> frame_;
};
