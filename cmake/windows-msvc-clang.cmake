# Cross build for the host's Windows ABI on Debian: clang and lld-link in MSVC mode, the
# libc++ headers, and mingw-w64's Windows headers. There is no MSVC runtime here: the targets
# carry the few runtime pieces they need (src/host/win/runtime.cpp) and import their C
# functions from the UCRT. Set KST_WIN_ARCH to x64 or x86 before including this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)
if(KST_WIN_ARCH STREQUAL "x86")
  set(CMAKE_SYSTEM_PROCESSOR x86)
  set(KST_WIN_TRIPLE i686-pc-windows-msvc)
  set(KST_MINGW_TRIPLE i686-w64-mingw32)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(KST_WIN_TRIPLE x86_64-pc-windows-msvc)
  set(KST_MINGW_TRIPLE x86_64-w64-mingw32)
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${KST_WIN_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${KST_WIN_TRIPLE})
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT llvm-mt)
# No runtime to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(KST_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
set(KST_MINGW_INCLUDE /usr/share/mingw-w64/include)
string(JOIN " " _kst_win_flags
  -Wno-unused-command-line-argument
  -fms-compatibility -fms-extensions -fms-compatibility-version=19.29
  -fno-exceptions -nostdlibinc -nostdinc++
  -isystem ${KST_LIBCXX_INCLUDE} -isystem ${KST_MINGW_INCLUDE}
  -D_LIBCPP_NO_VCRUNTIME -D_LIBCPP_DISABLE_EXTERN_TEMPLATE -D_LIBCPP_NO_EXCEPTIONS
  -D__USE_MINGW_ANSI_STDIO=0 -D__GNUC__=4
  "-D__declspec=__declspec"
  -D__GNUC_MINOR__=2 -include ${CMAKE_CURRENT_LIST_DIR}/windows-prelude.h)
if(KST_WIN_ARCH STREQUAL "x86")
  string(APPEND _kst_win_flags " -D_X86_=1")  # mingw-w64's headers key on it; gcc defines it
endif()
set(CMAKE_CXX_FLAGS_INIT "${_kst_win_flags}")
# mingw-w64's 32-bit import libraries carry no safe exception handler tables.
if(KST_WIN_ARCH STREQUAL "x86")
  set(_kst_x86_link " -Wl,/safeseh:no")
endif()
set(CMAKE_C_FLAGS_INIT "${_kst_win_flags}")
# Link with lld-link through the clang driver; no default libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/subsystem:console${_kst_x86_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/subsystem:windows${_kst_x86_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/subsystem:windows${_kst_x86_link}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
