// The whole simulated platform surface; the seam headers of our Windows code include this on
// the host in place of the platform's own headers.
#pragma once

#include "winsim/base.h"
#include "winsim/com.h"
#include "winsim/coreaudio.h"
#include "winsim/desktop.h"
#include "winsim/input.h"
#include "winsim/interlocked.h"
#include "winsim/mediafoundation.h"
#include "winsim/pipes.h"
#include "winsim/propvariant.h"
#include "winsim/sync.h"
#include "winsim/uiautomation.h"
