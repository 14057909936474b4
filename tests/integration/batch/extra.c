/* The other source some batch files compile with a wildcard from another folder. */
unsigned extra_value(void) { return 0x1000; }
