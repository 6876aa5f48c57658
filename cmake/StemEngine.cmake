# Where the stem separation's engine is downloaded from: the server's https base address
# (ending in "/"; the files lie under "downloads/adr-stems/1/") and the SHA-256 digest of
# each file, as 64 lower-case hex digits. Either all four or none: a build without them
# cannot download the engine and uses the files a user put in the engine folder.
#
#   quillory_stem_engine_definitions(<out-var>)  checks the settings (a fatal error when
#   they are wrong) and sets <out-var> to the compile definitions that carry them.
#
# Run as a script (cmake -D... -P StemEngine.cmake) it only checks them.

set(QUILLORY_STEMS_BASE_URL "" CACHE STRING "https base address of the stem engine's download server (ending in /)")
set(QUILLORY_STEMS_SHA256_MODEL "" CACHE STRING "SHA-256 of bandit-v2-multi-fp16.onnx")
set(QUILLORY_STEMS_SHA256_MODEL_LICENSE "" CACHE STRING "SHA-256 of MODEL-LICENSE.txt")
set(QUILLORY_STEMS_SHA256_RUNTIME_NOTICES "" CACHE STRING "SHA-256 of onnxruntime-LICENSE-and-NOTICES.txt")

function(quillory_stem_engine_definitions out)
    set(digests QUILLORY_STEMS_SHA256_MODEL QUILLORY_STEMS_SHA256_MODEL_LICENSE QUILLORY_STEMS_SHA256_RUNTIME_NOTICES)
    set(given 0)
    foreach(name IN LISTS digests)
        if(NOT "${${name}}" STREQUAL "")
            math(EXPR given "${given} + 1")
            if(NOT "${${name}}" MATCHES "^[0-9a-f]+$")
                message(FATAL_ERROR "${name} must be 64 lower-case hex digits, not '${${name}}'")
            endif()
            string(LENGTH "${${name}}" length)
            if(NOT length EQUAL 64)
                message(FATAL_ERROR "${name} must be 64 lower-case hex digits, not ${length} characters")
            endif()
        endif()
    endforeach()

    set(base "${QUILLORY_STEMS_BASE_URL}")
    if(NOT base STREQUAL "" AND NOT base MATCHES "^https://[^ \"\\\\]+/$")
        message(FATAL_ERROR "QUILLORY_STEMS_BASE_URL must be an https address ending in /, not '${base}'")
    endif()
    if(base STREQUAL "" AND NOT given EQUAL 0)
        message(FATAL_ERROR "the stem engine's digests need QUILLORY_STEMS_BASE_URL")
    endif()
    if(NOT base STREQUAL "" AND NOT given EQUAL 3)
        message(FATAL_ERROR "QUILLORY_STEMS_BASE_URL needs all three digests (QUILLORY_STEMS_SHA256_MODEL, _MODEL_LICENSE, _RUNTIME_NOTICES)")
    endif()

    set(definitions)
    foreach(name IN ITEMS QUILLORY_STEMS_BASE_URL ${digests})
        if(NOT "${${name}}" STREQUAL "")
            list(APPEND definitions "${name}=\"${${name}}\"")
        endif()
    endforeach()
    set(${out} "${definitions}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    quillory_stem_engine_definitions(definitions)
    message(STATUS "stem engine settings: ${definitions}")
endif()
