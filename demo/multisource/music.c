// The tune: a few bars on channel 1, one step every FRAMES_PER_STEP frames,
// looping. A zero in the score is a rest.
#include "quendrix.h"

#define FRAMES_PER_STEP 10

// C4 to C5 as channel rates (2048 - 131072 / Hz).
enum { REST, C4, D4, E4, F4, G4, A4, B4, C5 };
static const uint16_t rates[] = {0, 1547, 1602, 1650, 1673, 1714, 1750, 1783, 1798};

static const uint8_t score[] = {
    C4, E4, G4, C5, REST, G4, E4, C4,
    D4, F4, A4, REST, B4, G4, D4, REST,
};

static unsigned step, wait, played;

void music_start(void)
{
    step = 0;
    wait = 0;
    played = 0;
}

void music_tick(void)
{
    if (wait > 0) {
        --wait;
        return;
    }
    uint8_t note = score[step];
    if (note != REST) {
        sound_tone(rates[note]);
        ++played;
    }
    step = (step + 1) % sizeof score;
    wait = FRAMES_PER_STEP - 1;
}

unsigned music_notes_played(void)
{
    return played;
}
