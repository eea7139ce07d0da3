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

# The most tables a font's table directory is taken to list: the fonts
# fetched list about twenty.
set(pvr_most_font_tables 64)

# The unsigned big-endian number of `bytes` bytes at `at` of a file's bytes
# read as hexadecimal digits.
function(pvr_font_number out hex at bytes)
  math(EXPR digit "2 * (${at})")
  math(EXPR digits "2 * ${bytes}")
  string(SUBSTRING "${hex}" ${digit} ${digits} word)
  math(EXPR value "0x${word}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Why the file isn't a whole TrueType or OpenType font, in a few words; empty
# when it is one: it begins with the signature of one, and it holds every
# table its table directory lists (a download cut short ends before the
# last of them; an error page saved under the font's name has no signature).
function(pvr_font_fault out file)
  set(${out} "" PARENT_SCOPE)
  file(SIZE "${file}" size)
  if(size LESS 12)
    set(${out} "not a TrueType or OpenType font: ${size} bytes" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" head LIMIT 12 HEX)
  string(SUBSTRING "${head}" 0 8 signature)
  # 1.0 for TrueType outlines, "OTTO" for CFF ones, "true" for older Apple fonts.
  if(NOT signature MATCHES "^(00010000|4f54544f|74727565)$")
    set(${out} "not a TrueType or OpenType font" PARENT_SCOPE)
    return()
  endif()
  pvr_font_number(tables "${head}" 4 2)
  if(tables EQUAL 0 OR tables GREATER pvr_most_font_tables)
    set(${out} "not a TrueType or OpenType font: its table directory lists ${tables} tables" PARENT_SCOPE)
    return()
  endif()
  math(EXPR directory_end "12 + 16 * ${tables}")
  if(size LESS directory_end)
    set(${out} "cut short: ${size} bytes, inside its table directory" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" directory LIMIT ${directory_end} HEX)
  # Each table's record: tag, checksum, offset and length, four bytes each.
  set(end ${directory_end})
  math(EXPR last "${tables} - 1")
  foreach(table RANGE ${last})
    math(EXPR record "12 + 16 * ${table}")
    pvr_font_number(offset "${directory}" "${record} + 8" 4)
    pvr_font_number(length "${directory}" "${record} + 12" 4)
    math(EXPR table_end "${offset} + ${length}")
    if(table_end GREATER end)
      set(end ${table_end})
    endif()
  endforeach()
  if(size LESS end)
    set(${out} "cut short: ${size} bytes of the ${end} its tables take" PARENT_SCOPE)
  endif()
endfunction()

# Stops, with one line that names the font files missing (or empty) in the
# folder, and those that aren't whole fonts with what is wrong with each, and
# the command that fetches them, unless all are there and whole.
function(pvr_require_fonts folder)
  set(missing)
  set(faults)
  foreach(font IN LISTS PVR_FONT_FILES)
    set(file "${folder}/${font}")
    set(size 0)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      file(SIZE "${file}" size)
    endif()
    if(size EQUAL 0)
      list(APPEND missing ${font})
      list(APPEND faults "${font} (missing)")
      continue()
    endif()
    pvr_font_fault(fault "${file}")
    if(fault)
      list(APPEND faults "${font} (${fault})")
    endif()
  endforeach()
  list(LENGTH missing missing_count)
  list(LENGTH faults fault_count)
  # The leading space keeps CMake from breaking the line.
  if(fault_count GREATER 0 AND fault_count EQUAL missing_count)
    list(JOIN missing ", " names)
    message(FATAL_ERROR " fonts missing from ${folder}: ${names}; ${pvr_fonts_setup_script} fetches them")
  elseif(fault_count GREATER 0)
    list(JOIN faults ", " names)
    message(FATAL_ERROR " fonts to fetch again into ${folder}: ${names}; ${pvr_fonts_setup_script} fetches them")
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
