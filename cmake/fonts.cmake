# The interface's TrueType fonts, never committed: scripts/setup.sh fetches
# them into the source tree's fonts/ (Nunito Bold and Lilita One from fixed
# versions of npm registry packages, checked by their digests; JetBrains
# Mono Bold from Debian's fonts-jetbrains-mono). Every build places them
# beside the program, which reads them at start-up.
#
# Included, it defines pvr_require_fonts(FOLDER); run as a script
# (cmake -DFOLDER=... -P fonts.cmake) it checks FOLDER, and with TO given
# it copies the fonts there too (the build's copy beside the program).
set(PVR_FONT_FILES Nunito-Bold.ttf LilitaOne-Regular.ttf JetBrainsMono-Bold.ttf)
get_filename_component(pvr_fonts_setup_script "${CMAKE_CURRENT_LIST_DIR}/../scripts/setup.sh" ABSOLUTE)

# Stops, with one line that names the font files missing (or empty) in the
# folder and the command that fetches them, unless all are there.
function(pvr_require_fonts folder)
  set(missing)
  foreach(font IN LISTS PVR_FONT_FILES)
    set(file "${folder}/${font}")
    set(size 0)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      file(SIZE "${file}" size)
    endif()
    if(size EQUAL 0)
      list(APPEND missing ${font})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    # The leading space keeps CMake from breaking the line.
    message(FATAL_ERROR " fonts missing from ${folder}: ${names}; ${pvr_fonts_setup_script} fetches them")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pvr_require_fonts("${FOLDER}")
  if(TO)
    foreach(font IN LISTS PVR_FONT_FILES)
      file(COPY "${FOLDER}/${font}" DESTINATION "${TO}")
    endforeach()
  endif()
endif()
