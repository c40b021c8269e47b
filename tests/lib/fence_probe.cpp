// Compiled only by the fence test, as a program is: including a header
// internal to lib/ must stop the compile.
#include "lib/window/state.h"
