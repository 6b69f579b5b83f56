// The screen library's drawing half: driver, clipped drawing, font, pointer.
#pragma once

#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/mouse.h"
#include "screen/text.h"
