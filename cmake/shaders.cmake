# pvr_shaders(TARGET target NAMES name... HEADER header NAMESPACE ns
#             LABEL text [NAMED_ENTRIES])
# Compiles each shaders/NAME.vert (names ending "_vs") or shaders/NAME.frag
# of the calling folder to SPIR-V with glslang, checks it with spirv-val,
# turns it into Metal source with SPIRV-Cross, and embeds both forms in the
# target as the table kShaderBlobs of HEADER (cmake/embed_shaders.cmake),
# in the order of NAMES. The sources' entry point is "main"; with
# NAMED_ENTRIES each SPIR-V entry point takes its shader's name. There is
# no DXIL compiler here, so the DXIL form is empty.
find_program(PVR_GLSLANG glslangValidator REQUIRED)
find_program(PVR_SPIRV_VAL spirv-val REQUIRED)
find_program(PVR_SPIRV_CROSS spirv-cross REQUIRED)

function(pvr_shaders)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NAMED_ENTRIES" "TARGET;HEADER;NAMESPACE;LABEL" "NAMES")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/shaders)
  file(MAKE_DIRECTORY ${dir})
  set(outputs "")
  foreach(name IN LISTS arg_NAMES)
    if(name MATCHES "_vs$")
      set(stage vert)
    else()
      set(stage frag)
    endif()
    set(entry "")
    if(arg_NAMED_ENTRIES)
      set(entry -e ${name} --source-entrypoint main)
    endif()
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/shaders/${name}.${stage})
    add_custom_command(
      OUTPUT ${dir}/${name}.spv ${dir}/${name}.msl
      COMMAND ${PVR_GLSLANG} --quiet -V --target-env vulkan1.0 -S ${stage} ${entry} -o ${dir}/${name}.spv ${source}
      COMMAND ${PVR_SPIRV_VAL} --target-env vulkan1.0 ${dir}/${name}.spv
      COMMAND ${PVR_SPIRV_CROSS} --msl ${dir}/${name}.spv --output ${dir}/${name}.msl
      DEPENDS ${source}
      COMMENT "Compiling and validating the ${arg_LABEL} ${name}"
      VERBATIM)
    list(APPEND outputs ${dir}/${name}.spv ${dir}/${name}.msl)
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/shader_blobs.cpp
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} "-DNAMES=${arg_NAMES}" -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/shader_blobs.cpp
            -DHEADER=${arg_HEADER} -DNAMESPACE=${arg_NAMESPACE} -P ${PROJECT_SOURCE_DIR}/cmake/embed_shaders.cmake
    DEPENDS ${outputs} ${PROJECT_SOURCE_DIR}/cmake/embed_shaders.cmake
    COMMENT "Embedding the ${arg_LABEL}s"
    VERBATIM)
  target_sources(${arg_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/shader_blobs.cpp)
endfunction()
