# Fails when the program named by PROGRAM needs the web engine's or the PDF libraries
# itself: they belong to HtmlView's engine module (src/platform/ui/htmlengine), loaded behind
# the splash; needed by the program they would all be loaded and relocated before main().
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} names no library it needs: not read as expected")
endif()
foreach(line IN LISTS needed)
  if(line MATCHES "libQt6(WebEngine|Pdf|Quick|Qml)")
    message(FATAL_ERROR "${PROGRAM} needs ${line}")
  endif()
endforeach()
