// The colour table type of the screen library, for the records that hold one.
#pragma once

#include "screen/driver.h"
