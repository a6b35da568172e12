// A dataset-handler library for the start-up tests: it only has to load.
extern "C" __attribute__((visibility("default"))) int kelo_test_handler_marker() { return 1; }
