// A library without the entry point.
extern "C" __attribute__((visibility("default"))) int KeloSomethingElse() { return 1; }
