# The add-on a pilot unpacks into the host's folder, built with the DLL: KST.dll, the ten cabin
# sounds, the start scenarios with their folder's description, the manual and the readme, packed into KST-<version>.zip (the 2016 host's
# x86 build: KST-<version>-x86-2016.zip) with SHA256SUMS beside it. Every file is made here
# from the project's own sources, and the same sources give the same zip.
find_program(KST_BASH bash REQUIRED)
find_program(KST_SOX sox REQUIRED)
find_program(KST_FLITE flite REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(addon_src ${PROJECT_SOURCE_DIR}/addon)
set(KST_ADDON_DIR ${CMAKE_BINARY_DIR}/addon)   # the folder tree the zip holds
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KST_ZIP ${CMAKE_BINARY_DIR}/KST-${PROJECT_VERSION}-x86-2016.zip)
else()
  set(KST_ZIP ${CMAKE_BINARY_DIR}/KST-${PROJECT_VERSION}.zip)
endif()
set(KST_ZIP_SUMS ${CMAKE_BINARY_DIR}/SHA256SUMS)

# The sounds, named as the module's slot table names them.
set(sound_dir ${KST_ADDON_DIR}/Sound/KESTOR)
set(sound_names ding.wav dingdong.wav horror.wav CabinAtmosphere.wav Boarding.wav Welcome.wav
                CapDescent.wav BeforeLanding.wav AfterLanding.wav SafetyMessage.wav)
list(TRANSFORM sound_names PREPEND ${sound_dir}/ OUTPUT_VARIABLE sound_files)
add_custom_command(OUTPUT ${sound_files}
  COMMAND ${KST_BASH} ${addon_src}/sounds/make-sounds.sh ${addon_src}/sounds/announcements.txt ${sound_dir}
  DEPENDS ${addon_src}/sounds/make-sounds.sh ${addon_src}/sounds/announcements.txt
          ${addon_src}/sounds/loudness.py
  COMMENT "Making the cabin sounds" VERBATIM)

set(sound_note ${sound_dir}/KESTOR.txt)
add_custom_command(OUTPUT ${sound_note}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/host/win/install/KESTOR.txt ${sound_note}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/host/win/install/KESTOR.txt VERBATIM)

# The scenarios come from one source; the folder is made afresh, so a scenario taken out of
# the source leaves no file behind.
set(scenario_dir ${KST_ADDON_DIR}/Scenarios/KST)
set(scenario_stamp ${CMAKE_BINARY_DIR}/scenarios.stamp)
add_custom_command(OUTPUT ${scenario_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${scenario_dir}
  COMMAND ${Python3_EXECUTABLE} ${addon_src}/scenarios/make-scenarios.py
          ${addon_src}/scenarios/scenarios.txt ${scenario_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${addon_src}/texts/Description.txt ${scenario_dir}/Description.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${scenario_stamp}
  DEPENDS ${addon_src}/scenarios/make-scenarios.py ${addon_src}/scenarios/scenarios.txt
          ${addon_src}/texts/Description.txt
  COMMENT "Writing the start scenarios" VERBATIM)

# The manual carries the version; its figure is a trip KST flew (scripts/manual-figure.sh).
set(KST_VERSION ${PROJECT_VERSION})
configure_file(${addon_src}/manual/KST.html.in ${KST_ADDON_DIR}/Doc/KST.html @ONLY)
set(manual_picture ${KST_ADDON_DIR}/Doc/trip-figure.svg)
# The report page's screenshot it replaced, left in older build trees, would be packed too.
file(REMOVE ${KST_ADDON_DIR}/Doc/trip-report.png)
add_custom_command(OUTPUT ${manual_picture}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/trip-figure.svg ${manual_picture}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/trip-figure.svg VERBATIM)

# The readme at the zip's root: what KST is, the version, the files (make-zip.py lists them),
# the licence and the credits.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KST_ZIP_HOST "KST.dll for the 32-bit host of 2016")
else()
  set(KST_ZIP_HOST "KST.dll for the current 64-bit host")
endif()
configure_file(${addon_src}/texts/KST-readme.txt.in ${KST_ADDON_DIR}/KST-readme.txt @ONLY)

set(addon_dll ${KST_ADDON_DIR}/Modules/Plugin/KST.dll)
add_custom_command(OUTPUT ${KST_ZIP} ${KST_ZIP_SUMS}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kst_dll> ${addon_dll}
  COMMAND ${Python3_EXECUTABLE} ${addon_src}/make-zip.py ${KST_ADDON_DIR} ${KST_ZIP} ${KST_ZIP_SUMS}
  DEPENDS kst_dll ${sound_files} ${sound_note} ${scenario_stamp} ${manual_picture}
          ${KST_ADDON_DIR}/Doc/KST.html ${KST_ADDON_DIR}/KST-readme.txt ${addon_src}/make-zip.py
  COMMENT "Packing ${KST_ZIP}" VERBATIM)
add_custom_target(kst_zip ALL DEPENDS ${KST_ZIP} ${KST_ZIP_SUMS})
