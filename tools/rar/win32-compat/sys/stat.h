#pragma once

// The C library's own header, plus the POSIX call it lacks (PosixCompat_win.cpp).
#include_next <sys/stat.h>

#include <time.h>

// Sets a descriptor's access and modification times (seconds are used,
// nanoseconds ignored); 0 on success, -1 with errno set otherwise.
int futimens(int fd, const struct timespec times[2]);
