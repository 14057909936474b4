#include "emulator.h"

#include <cstdarg>
#include <fcntl.h>
#include <stdexcept>

extern "C" {
#include <mgba-util/vfs.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/internal/gba/gba.h>
}

namespace {

// libmgba logs every unusual access by default; tests only want their verdict.
void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}
mLogger quiet_logger = {quiet, nullptr};

// A cartridge in the slot, as on the console. mCoreLoadFile would take a
// small image whose code is linked for EWRAM for a multiboot download and
// start it in EWRAM with no cartridge at all: a multiboot game's own copy from
// ROM would never run.
bool load_cartridge(mCore* core, const std::string& rom)
{
    if (core->platform(core) != mPLATFORM_GBA)
        return mCoreLoadFile(core, rom.c_str());
    VFile* file = VFileOpen(rom.c_str(), O_RDONLY);
    if (!file)
        return false;
    if (!GBALoadROM(static_cast<GBA*>(core->board), file)) {
        file->close(file);
        return false;
    }
    return true;
}

} // namespace

Emulator::Emulator(const std::string& rom)
{
    mLogSetDefaultLogger(&quiet_logger);
    core_ = mCoreFind(rom.c_str());
    if (!core_)
        throw std::runtime_error("not a cartridge libmgba knows: " + rom);
    if (!core_->init(core_)) {
        core_ = nullptr;
        throw std::runtime_error("libmgba could not start a core for: " + rom);
    }
    mCoreInitConfig(core_, nullptr);
    core_->loadConfig(core_, &core_->config);
    core_->desiredVideoDimensions(core_, &width_, &height_);
    frame_.assign(std::size_t(width_) * height_, 0);
    core_->setVideoBuffer(core_, frame_.data(), width_);
    if (!load_cartridge(core_, rom)) {
        mCoreConfigDeinit(&core_->config);
        core_->deinit(core_);
        core_ = nullptr;
        throw std::runtime_error("libmgba could not load: " + rom);
    }
    core_->reset(core_);
}

Emulator::~Emulator()
{
    core_->unloadROM(core_);
    mCoreConfigDeinit(&core_->config);
    core_->deinit(core_);
}

void Emulator::run_frames(int count)
{
    for (int i = 0; i < count; ++i)
        core_->runFrame(core_);
}

std::uint32_t Emulator::read32(std::uint32_t address)
{
    return core_->busRead32(core_, address);
}

std::uint16_t Emulator::read16(std::uint32_t address)
{
    return core_->busRead16(core_, address);
}

std::uint32_t Emulator::pixel(unsigned x, unsigned y) const
{
    return frame_.at(std::size_t(y) * width_ + x) & 0xFFFFFF;
}
