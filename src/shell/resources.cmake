# The menu pictures and the user guide, built into ovix_shell.
file(GLOB _shell_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/*.png)
qt_add_resources(ovix_shell shell_icons PREFIX "/shell" BASE ${CMAKE_CURRENT_SOURCE_DIR}
                 FILES ${_shell_icons})

# The user guide: docs/user-guide.md written out as "Ovix_Manual.pdf" by the
# ovix_userguide tool (Qt's own PDF writer) and built in; the Help menu installs
# it in the application data folder when it is missing there.
set(_shell_guide ${CMAKE_CURRENT_BINARY_DIR}/Ovix_Manual.pdf)
add_custom_command(OUTPUT ${_shell_guide}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:ovix_userguide> ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${_shell_guide}
  DEPENDS ovix_userguide ${PROJECT_SOURCE_DIR}/docs/user-guide.md
  COMMENT "Writing the user guide Ovix_Manual.pdf"
  VERBATIM)
qt_add_resources(ovix_shell shell_guide PREFIX "/shell" BASE ${CMAKE_CURRENT_BINARY_DIR}
                 FILES ${_shell_guide})

# The sample letter templates (the two letters' main documents from letters/, the
# certificate's from the sample data), built in as the .dotx packages that the first start
# writes into the "Letters" folder of the application data folder as they are
# (shell/appfiles.cpp): the start does not load the office files' library for them.
set(_shell_letters_dir ${CMAKE_CURRENT_BINARY_DIR}/letters)
set(_shell_letters ${_shell_letters_dir}/sample-letter.dotx
                   ${_shell_letters_dir}/sample-statement.dotx
                   ${_shell_letters_dir}/sample-certificate.dotx)
add_custom_command(OUTPUT ${_shell_letters}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_shell_letters_dir}
  COMMAND $<TARGET_FILE:ovix_lettertemplates> ${_shell_letters_dir}
          ${CMAKE_CURRENT_SOURCE_DIR}/letters/sample-letter.xml
          ${CMAKE_CURRENT_SOURCE_DIR}/letters/sample-statement.xml
  DEPENDS ovix_lettertemplates ${CMAKE_CURRENT_SOURCE_DIR}/letters/sample-letter.xml
          ${CMAKE_CURRENT_SOURCE_DIR}/letters/sample-statement.xml
  COMMENT "Writing the sample letter templates"
  VERBATIM)
qt_add_resources(ovix_shell shell_letters PREFIX "/shell" BASE ${CMAKE_CURRENT_BINARY_DIR}
                 FILES ${_shell_letters})
