// The plane's internals compiled into the test program: the library keeps
// them hidden, and the tests need the unit records and kernels. The
// exported functions are tested through the library itself.
#include "plane/plane_lanes_avx2.cpp"
