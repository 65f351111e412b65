# KST.dll for the 32-bit 2016 host.
set(KST_WIN_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/windows-msvc-clang.cmake)
