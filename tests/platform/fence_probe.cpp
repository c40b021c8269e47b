// Compiled only by the fence test, as code above the platform is: including a
// header internal to platform/ must stop the compile.
#include "platform/dos/resolve.h"
