# Files compiled into a target as byte arrays: for each file, `const char <name>[]` (the
# bytes and a terminating NUL) and `const int <name>Size` (the bytes alone) in the given
# namespace, <name> being the file name with every character that is not a letter or a
# digit replaced by '_' (en.txt -> en_txt). The array is rebuilt whenever the file changes;
# JUCE 7's juce_add_binary_data only depends on its list of files, so an edited file would
# not be compiled in again.
#
#   quillory_add_binary_data(<target> NAMESPACE <namespace> FILES <file>...)

if(CMAKE_SCRIPT_MODE_FILE)
    # Script mode: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -DNAMESPACE=... -P BinaryData.cmake
    get_filename_component(name_for_comment "${INPUT}" NAME)
    file(READ "${INPUT}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")

    # 32 bytes a line, each byte its own "\xNN" literal so that no escape runs into the next digit.
    set(line_pattern "")
    foreach(i RANGE 1 64)
        string(APPEND line_pattern "[0-9a-f]")
    endforeach()
    string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\"\\\\x\\1\"" bytes "${hex}")
    string(REPLACE "\n" "\n    " bytes "${bytes}")

    file(WRITE "${OUTPUT}.tmp"
        "// Generated from ${name_for_comment}; do not edit.\n"
        "namespace ${NAMESPACE}\n{\n"
        "extern const char ${SYMBOL}[];\n"
        "extern const int ${SYMBOL}Size;\n"
        "const char ${SYMBOL}[] =\n    \"\"${bytes};\n"
        "const int ${SYMBOL}Size = ${size};\n"
        "}\n")
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
    return()
endif()

set(QUILLORY_BINARY_DATA_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quillory_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE" "FILES" ${ARGN})
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(path "${file}" ABSOLUTE)
        get_filename_component(name "${file}" NAME)
        string(MAKE_C_IDENTIFIER "${name}" symbol)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/binary_data/${symbol}.cpp)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${path} -DOUTPUT=${output} -DSYMBOL=${symbol}
                    -DNAMESPACE=${ARG_NAMESPACE} -P ${QUILLORY_BINARY_DATA_SCRIPT}
            DEPENDS ${path} ${QUILLORY_BINARY_DATA_SCRIPT}
            COMMENT "Compiling in ${name}"
            VERBATIM)
        target_sources(${target} PRIVATE ${output})
        set_source_files_properties(${output} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
endfunction()
