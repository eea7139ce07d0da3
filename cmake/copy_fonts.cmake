# Copies the fonts of FROM (the source tree's fonts/, fetched by
# scripts/setup.sh and never committed) into TO; without them the program
# builds and says at start-up which font is missing.
if(EXISTS ${FROM})
  file(GLOB fonts ${FROM}/*.ttf)
  file(COPY ${fonts} DESTINATION ${TO})
else()
  message(STATUS "no fonts in ${FROM}: run scripts/setup.sh")
endif()
