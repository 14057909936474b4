// package-boot-colour ROM BGR555
// Boots a cartridge in libmgba and checks that after a second the whole
// screen shows the one colour BGR555 (a starting project's backdrop).
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "emulator.h"

namespace {

// 8 bits a channel as the renderer writes them: the top three bits repeated below.
std::uint32_t screen_colour(unsigned bgr555)
{
    std::uint32_t c = (bgr555 << 3 & 0xF8) | (bgr555 << 6 & 0xF800) | (bgr555 << 9 & 0xF80000);
    return c | (c >> 5 & 0x070707);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: package-boot-colour ROM BGR555\n";
        return 2;
    }
    const unsigned colour = std::strtoul(argv[2], nullptr, 0);
    try {
        Emulator gba(argv[1]);
        gba.run_frames(60);
        const std::uint32_t want = screen_colour(colour);
        unsigned wrong = 0;
        for (unsigned y = 0; y < 160; ++y)
            for (unsigned x = 0; x < 240; ++x)
                if (gba.pixel(x, y) != want && wrong++ == 0)
                    std::cerr << argv[1] << ": pixel (" << x << ", " << y << ") is 0x" << std::hex
                              << gba.pixel(x, y) << ", not 0x" << want << std::dec << "\n";
        if (wrong) {
            std::cerr << argv[1] << ": " << wrong << " pixels differ from BGR555 " << argv[2] << "\n";
            return 1;
        }
        std::cout << argv[1] << ": the screen is BGR555 " << argv[2] << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
}
