// The Core Audio ids that no import library of mingw-w64 defines, defined here once (Windows
// builds only; winsim defines its own).
#include <initguid.h>

#include "platform.h"
