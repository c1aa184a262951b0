# Fails when the program named by PROGRAM needs, itself or through the libraries it needs, a
# library whose name matches LIBRARIES: such a library belongs where it is loaded at its first
# use (HtmlView's engine module behind the splash, os::SystemLibrary for mail, pictures, the
# PDF join and office files);
# needed by the program it would be loaded and relocated before main(), with its own.
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE tree RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*=>[^\n]*" needed "${tree}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} names no library it needs: not read as expected")
endif()
foreach(line IN LISTS needed)
  string(STRIP "${line}" line)
  if(line MATCHES "^(${LIBRARIES})")
    message(FATAL_ERROR "${PROGRAM} needs ${line}")
  endif()
endforeach()
