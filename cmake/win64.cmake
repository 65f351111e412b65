# KST.dll for the current 64-bit host.
set(KST_WIN_ARCH x64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-msvc-clang.cmake)
