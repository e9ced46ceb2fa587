# corvex_embed_skin(target dir symbol): zips every file of the skin folder
# `dir` (except README.md) at build time and compiles the archive into
# `target` as
#   extern const unsigned char symbol[];  extern const unsigned long symbol_size;
# The kit reads it in memory (DuiLib::CSkin::FromZip). The zip is rebuilt
# when a file of the folder changes (re-run CMake after adding files).
function(corvex_embed_skin target dir symbol)
  file(GLOB_RECURSE files RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*)
  list(REMOVE_ITEM files README.md)
  list(SORT files)
  set(abs)
  foreach(f ${files})
    list(APPEND abs ${dir}/${f})
  endforeach()
  set(zip ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.zip)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${files}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${abs}
    COMMENT "Zipping skin ${dir}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${zip} -DOUT=${cpp} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${zip} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
endfunction()
