#pragma once

// stb_image_resize from Debian's libstb-dev; its code is compiled once, in StbResize.c.
#include <stb_image_resize.h>
