# What KST.dll tells the host about itself, shared by its resources, its two information
# exports and the checks of both:
#   KST_MODULE_DATE        the release date as the C compiler's __DATE__ writes a date
#                          ("Mmm dd yyyy", the day padded with a space), for ModuleDate
#   KST_BUILD_YYMMDD       the same date as the host's log line shows it ("Build YYMMDD")
#   KST_HOST_API_VERSION   the host API the DLL is built for, for GetModuleVersion
#   KST_MODULE_DESCRIPTION string resource 1000, the Modules tab's info pane (one line)
#   KST_MODULE_CATEGORY    string resource 1001, the Modules tab's group
#   KST_VERSION_COMMAS     the version for the version resource's numeric fields ("1,0,0,0")
if(NOT KST_RELEASE_DATE MATCHES "^([0-9][0-9]([0-9][0-9]))-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "KST_RELEASE_DATE '${KST_RELEASE_DATE}' is not YYYY-MM-DD")
endif()
set(_year ${CMAKE_MATCH_1})
set(_yy ${CMAKE_MATCH_2})
set(_mm ${CMAKE_MATCH_3})
set(_dd ${CMAKE_MATCH_4})
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR _month_index "${_mm} - 1")
list(GET _months ${_month_index} _month)
math(EXPR _day "${_dd}")   # no leading zero
if(_day LESS 10)
  set(_day " ${_day}")
endif()
set(KST_MODULE_DATE "${_month} ${_day} ${_year}")
set(KST_BUILD_YYMMDD "${_yy}${_mm}${_dd}")
set(KST_RELEASE_YEAR ${_year})

# The module is built against the 2016 host's interface (its declarations are checked against
# the 2016 export list, and the x64 list is derived from it), so it names the 2016 host's API
# version, the host's own version number of that release (YYMMDD of 2016-08-28).
set(KST_HOST_API_VERSION 160828)

set(KST_MODULE_DESCRIPTION
    "KST ${PROJECT_VERSION}: a base-to-base autopilot for the stock winged VTOL vessel. Open the MFD mode KST (Shift+F1, Shift+G), pick a base and a pad, press space on the ground.")
set(KST_MODULE_CATEGORY "MFD modes")
set(KST_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
