# The stem engine's download settings: a build configured with wrong ones stops at once.
# Each case runs the settings check (cmake/StemEngine.cmake, given as MODULE) as a script
# with its values and expects it to pass or to fail naming the setting.

cmake_minimum_required(VERSION 3.22)

set(good "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")
set(base "https://example.org/quillory/")

# name | expected ("ok" or a text of the error) | settings, separated by spaces
set(cases
    "none|ok|"
    "all four|ok|-DQUILLORY_STEMS_BASE_URL=${base} -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good} -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=${good}"
    "upper-case digest|QUILLORY_STEMS_SHA256_MODEL must be 64 lower-case hex digits|-DQUILLORY_STEMS_BASE_URL=${base} -DQUILLORY_STEMS_SHA256_MODEL=BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good} -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=${good}"
    "short digest|QUILLORY_STEMS_SHA256_MODEL_LICENSE must be 64 lower-case hex digits|-DQUILLORY_STEMS_BASE_URL=${base} -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=ba7816bf -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=${good}"
    "not hex|QUILLORY_STEMS_SHA256_RUNTIME_NOTICES must be 64 lower-case hex digits|-DQUILLORY_STEMS_BASE_URL=${base} -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good} -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=za7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
    "a digest missing|needs all three digests|-DQUILLORY_STEMS_BASE_URL=${base} -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good}"
    "digests without a server|need QUILLORY_STEMS_BASE_URL|-DQUILLORY_STEMS_SHA256_MODEL=${good}"
    "plain http|QUILLORY_STEMS_BASE_URL must be an https address|-DQUILLORY_STEMS_BASE_URL=http://example.org/ -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good} -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=${good}"
    "no closing slash|QUILLORY_STEMS_BASE_URL must be an https address|-DQUILLORY_STEMS_BASE_URL=https://example.org -DQUILLORY_STEMS_SHA256_MODEL=${good} -DQUILLORY_STEMS_SHA256_MODEL_LICENSE=${good} -DQUILLORY_STEMS_SHA256_RUNTIME_NOTICES=${good}"
)

set(failures 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 expected)
    list(GET fields 2 raw)
    separate_arguments(settings UNIX_COMMAND "${raw}")
    execute_process(COMMAND ${CMAKE_COMMAND} ${settings} -P ${MODULE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expected STREQUAL "ok")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: refused\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(result EQUAL 0 OR NOT output MATCHES "${expected}")
        message(SEND_ERROR "${name}: expected a failure naming '${expected}', got ${result}\n${output}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures EQUAL 0)
    message(STATUS "stem engine settings: all cases passed")
endif()
