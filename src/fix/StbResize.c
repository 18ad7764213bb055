#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "StbResize.h"
