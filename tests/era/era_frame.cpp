// vornakit-era-frame ROM FRAMES OUT.rgb [KEY FROM TO]...
// Runs a cartridge headless in libmgba from power-on (BIOS skipped) for
// FRAMES frames, holding KEY (A B SELECT START RIGHT LEFT UP DOWN R L)
// during frames FROM to TO (counted from 1), and writes the last frame as
// raw 240x160 RGB, 3 bytes a pixel, top row first. Prints the number of
// colours on that frame and of illegal opcodes the core met.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <mgba-util/vfs.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/internal/gba/gba.h>
}

namespace {

int illegal = 0;

// Quiet, but counting what says the CPU ran something it cannot.
void logged(mLogger*, int, mLogLevel, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::strstr(text, "llegal opcode") || std::strstr(text, "ndefined instruction"))
        ++illegal;
}
mLogger logger = {logged, nullptr};

struct hold {
    unsigned bit;
    int from, to;
};

int keybit(const std::string& name)
{
    static const char* const names[] = {"A", "B", "SELECT", "START", "RIGHT", "LEFT", "UP", "DOWN", "R", "L"};
    for (int bit = 0; bit < 10; ++bit)
        if (name == names[bit])
            return bit;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc - 4) % 3 != 0) {
        std::fprintf(stderr, "usage: vornakit-era-frame ROM FRAMES OUT.rgb [KEY FROM TO]...\n");
        return 2;
    }
    const char* rom = argv[1];
    int frames = std::atoi(argv[2]);
    std::vector<hold> holds;
    for (int i = 4; i + 2 < argc; i += 3) {
        int bit = keybit(argv[i]);
        if (bit < 0) {
            std::fprintf(stderr, "era-frame: unknown key: %s\n", argv[i]);
            return 2;
        }
        holds.push_back({static_cast<unsigned>(bit), std::atoi(argv[i + 1]), std::atoi(argv[i + 2])});
    }
    mLogSetDefaultLogger(&logger);
    mCore* core = mCoreFind(rom);
    if (!core || !core->init(core)) {
        std::fprintf(stderr, "era-frame: libmgba cannot run %s\n", rom);
        return 1;
    }
    mCoreInitConfig(core, nullptr);
    core->loadConfig(core, &core->config);
    unsigned width = 0, height = 0;
    core->desiredVideoDimensions(core, &width, &height);
    std::vector<std::uint32_t> frame(std::size_t(width) * height);
    core->setVideoBuffer(core, frame.data(), width);
    // A cartridge in the slot, never a multiboot download started in EWRAM.
    VFile* file = VFileOpen(rom, O_RDONLY);
    if (!file || !GBALoadROM(static_cast<GBA*>(core->board), file)) {
        std::fprintf(stderr, "era-frame: libmgba cannot load %s\n", rom);
        return 1;
    }
    core->reset(core);
    for (int n = 1; n <= frames; ++n) {
        std::uint32_t keys = 0;
        for (const hold& h : holds)
            if (n >= h.from && n <= h.to)
                keys |= 1u << h.bit;
        core->setKeys(core, keys);
        core->runFrame(core);
    }
    std::vector<unsigned char> rgb;
    std::set<std::uint32_t> colours;
    for (std::uint32_t pixel : frame) {
        pixel &= 0xFFFFFF;
        colours.insert(pixel);
        rgb.push_back(pixel & 0xFF);
        rgb.push_back(pixel >> 8 & 0xFF);
        rgb.push_back(pixel >> 16 & 0xFF);
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "era-frame: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("colours %zu\nillegal %d\n", colours.size(), illegal);
    core->unloadROM(core);
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    return 0;
}
