# `cmake --install`: the player and its command-line tools in bin/, the system root with its
# sound-bank links in share/tunewell/root, the demo song, a desktop entry that opens MIDI files
# with the player, and its icon in the hicolor theme.
install(TARGETS tunewell tunewell-render tunewell-inspect tunewell-lyrics tunewell-makedemo
  RUNTIME DESTINATION bin)
# The build root's bank files are links to Debian's SoundFonts; they are installed as links.
install(DIRECTORY "${TUNEWELL_BUILD_ROOT}/" DESTINATION share/tunewell/root)
install(FILES "${PROJECT_SOURCE_DIR}/data/demo.kar" DESTINATION share/tunewell)
install(FILES "${PROJECT_SOURCE_DIR}/data/tunewell.desktop" DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/data/tunewell.svg"
  DESTINATION share/icons/hicolor/scalable/apps)
# Refresh the desktop's caches for a direct install (packagers do this in their own scripts).
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(update_desktop update-desktop-database)
    find_program(update_icons gtk-update-icon-cache)
    if(update_desktop)
      execute_process(COMMAND "${update_desktop}" -q "${CMAKE_INSTALL_PREFIX}/share/applications"
        RESULT_VARIABLE ignored ERROR_QUIET)
    endif()
    if(update_icons AND EXISTS "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/index.theme")
      execute_process(COMMAND "${update_icons}" -q -t "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor"
        RESULT_VARIABLE ignored ERROR_QUIET)
    endif()
  endif()
]])
