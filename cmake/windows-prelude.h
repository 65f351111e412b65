/* Declarations libc++ expects from the C runtime and mingw-w64's headers lack. Included
   before everything in the MSVC-mode cross build. */
#pragma once
#include <_mingw.h>
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
float _strtof_l(const char* text, char** end, _locale_t locale);
long double _strtold_l(const char* text, char** end, _locale_t locale);
#ifdef __cplusplus
}
#endif
