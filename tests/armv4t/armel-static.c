/* A static armel program: its C library start-up is ARMv5TE code. */
int main(void) { return 0; }
