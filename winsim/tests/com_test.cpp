#include <gtest/gtest.h>

#include "winsim/control.h"
