# The user manual's two archives, written from ui/manual/pages by scripts/make-manual.py and
# compiled into a target as they are (.incbin): vesk_manual_it_zip .. vesk_manual_it_zip_end
# and vesk_manual_en_zip .. vesk_manual_en_zip_end.
#
#   quillory_add_manual_archives(<target>)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(quillory_add_manual_archives target)
    set(pages ${CMAKE_CURRENT_SOURCE_DIR}/ui/manual/pages)
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-manual.py)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/manual)
    file(GLOB_RECURSE page_files CONFIGURE_DEPENDS ${pages}/*)
    set(archives ${out}/manual_it.zip ${out}/manual_en.zip)

    add_custom_command(OUTPUT ${archives}
        COMMAND ${Python3_EXECUTABLE} ${script} pack --pages ${pages} --out ${out}
        DEPENDS ${page_files} ${script}
        COMMENT "Packing the user manual"
        VERBATIM)

    set(source ${out}/ManualArchives.cpp)
    file(WRITE ${source}.in
        "// Generated: the manual archives, compiled in as they are.\n"
        "__asm__ (\".section .rodata\\n\"\n")
    foreach(language it en)
        file(APPEND ${source}.in
            "         \".balign 16\\n.global vesk_manual_${language}_zip\\nvesk_manual_${language}_zip:\\n\"\n"
            "         \".incbin \\\"${out}/manual_${language}.zip\\\"\\n\"\n"
            "         \".global vesk_manual_${language}_zip_end\\nvesk_manual_${language}_zip_end:\\n\"\n")
    endforeach()
    file(APPEND ${source}.in "         \".previous\\n\");\n")
    configure_file(${source}.in ${source} COPYONLY)

    target_sources(${target} PRIVATE ${source} ${archives})
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${archives}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()
