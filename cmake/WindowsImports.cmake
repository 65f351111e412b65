# Import libraries for the cross build. The host executable's comes from the list of names the
# host exports (so a name it does not export cannot even link); the system's are mingw-w64's.
set(KST_HOST_EXPORTS_DIR ${PROJECT_SOURCE_DIR}/src/host/win/exports)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KST_HOST_EXPORTS ${KST_HOST_EXPORTS_DIR}/host-2016-x86.txt)
  set(KST_DLLTOOL_MACHINE i386)
else()
  set(KST_HOST_EXPORTS ${KST_HOST_EXPORTS_DIR}/host-x64.txt)
  set(KST_DLLTOOL_MACHINE i386:x86-64)
endif()
set(KST_MINGW_LIB /usr/${KST_MINGW_TRIPLE}/lib)
set(KST_UCRT_IMPORTS ${CMAKE_BINARY_DIR}/ucrtbase-imports.lib)
set(KST_WIN_SYSTEM_LIBS ${KST_UCRT_IMPORTS} ${KST_MINGW_LIB}/libkernel32.a ${KST_MINGW_LIB}/libgdi32.a)

find_program(KST_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# The UCRT's C functions (mingw-w64's own libucrtbase.a leaves the maths to its libmingwex).
add_custom_command(OUTPUT ${KST_UCRT_IMPORTS}
  COMMAND ${KST_LLVM_DLLTOOL} -m ${KST_DLLTOOL_MACHINE} -d ${PROJECT_SOURCE_DIR}/src/host/win/imports/ucrtbase.def
          -l ${KST_UCRT_IMPORTS}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/host/win/imports/ucrtbase.def)
add_custom_target(kst_ucrt_import_lib DEPENDS ${KST_UCRT_IMPORTS})

# kst_host_import_library(TARGET): an imported library for "Orbiter.exe".
function(kst_host_import_library target)
  set(def ${CMAKE_BINARY_DIR}/orbiter-imports.def)
  set(lib ${CMAKE_BINARY_DIR}/orbiter-imports.lib)
  if(NOT TARGET kst_orbiter_import_lib)
    file(STRINGS ${KST_HOST_EXPORTS} names)
    list(FILTER names EXCLUDE REGEX "^__imp_")
    list(JOIN names "\n" lines)
    file(WRITE ${def} "LIBRARY Orbiter.exe\nEXPORTS\n${lines}\n")
    add_custom_command(OUTPUT ${lib}
      COMMAND ${KST_LLVM_DLLTOOL} -m ${KST_DLLTOOL_MACHINE} -d ${def} -l ${lib}
      DEPENDS ${def} ${KST_HOST_EXPORTS}
      COMMENT "Import library for the host's exports")
    add_custom_target(kst_orbiter_import_lib DEPENDS ${lib})
  endif()
  add_library(${target} INTERFACE)
  add_dependencies(${target} kst_orbiter_import_lib kst_ucrt_import_lib)
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()
