// The Microsoft C runtime names that the code uses.
#pragma once

#include <time.h>
#include "wintypes.h"

typedef int errno_t;

QP_BEGIN_C
QP_API __time64_t _mkgmtime64(struct tm* tm);
QP_API __time64_t _time64(__time64_t* out);
QP_API errno_t strcat_s(char* dest, size_t size, const char* src);
QP_END_C
