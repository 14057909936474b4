/* The splash screen's bands: included by MAIN.C, not compiled on its own. */
const u16 splash_colours[8] = {
    RGB(0, 0, 8),   RGB(0, 4, 16), RGB(4, 10, 24), RGB(12, 20, 31),
    RGB(31, 28, 8), RGB(12, 20, 31), RGB(4, 10, 24), RGB(0, 4, 16),
};

/* Rows per band, top to bottom: 160 in all. */
const u8 splash_rows[8] = {16, 16, 20, 28, 16, 28, 20, 16};
