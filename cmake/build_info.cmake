# Writes the build's version and commit into OUTPUT from INPUT. Run on every
# build (not only when the build is configured), so that the program names
# the commit it was built from; the file is rewritten only when it changes,
# so an unchanged commit rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DPROJECT_VERSION=... -DINPUT=... -DOUTPUT=... -P build_info.cmake
execute_process(COMMAND git rev-parse --short=12 HEAD
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE PVR_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
configure_file(${INPUT} ${OUTPUT} @ONLY)
