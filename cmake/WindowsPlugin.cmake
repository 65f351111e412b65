# The Windows side of the build: KST.dll, and in the cross build its import check and the
# stand-in host that runs host scripts through it under Wine.
if(NOT MSVC)
  add_compile_options(-Wall -Wextra -fno-threadsafe-statics)
endif()
if(NOT ORBITER_SDK_DIR)
  include(cmake/WindowsImports.cmake)
endif()
include(cmake/ModuleInfo.cmake)  # what the DLL tells the host about itself, for it and its checks
add_subdirectory(src/host/win)
if(NOT ORBITER_SDK_DIR)
  set(KST_STANDIN_DIR ${CMAKE_BINARY_DIR}/standin)
  add_subdirectory(tools/standin)
  enable_testing()
  add_subdirectory(tests/win)
endif()

# The cross build also makes the zip a pilot unpacks into the host's folder (cmake/Addon.cmake).
if(NOT ORBITER_SDK_DIR)
  include(cmake/Addon.cmake)
endif()
