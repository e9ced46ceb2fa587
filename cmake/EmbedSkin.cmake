# Run as a script (cmake -DIN=file -DOUT=file.cpp -DSYMBOL=name -P EmbedSkin.cmake)
# it writes the bytes of IN as a C++ array `name` and its length `name_size`.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${IN} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n"
    "extern const unsigned char ${SYMBOL}[];\nextern const unsigned long ${SYMBOL}_size;\n"
    "alignas(16) const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
    "const unsigned long ${SYMBOL}_size = ${size};\n")
  return()
endif()

set(CORVEX_EMBED_SKIN_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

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
            -P ${CORVEX_EMBED_SKIN_SCRIPT}
    DEPENDS ${zip} ${CORVEX_EMBED_SKIN_SCRIPT}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
endfunction()
