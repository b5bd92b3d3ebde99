# Run by CPack after it installed each package's files and before it packs
# them: Debian keeps manual pages compressed, without a time stamp, whichever
# install() rule put them there.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(page IN LISTS pages)
    if(page MATCHES "/share/man/.*\\.[1-9]$")
        execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "gzip could not compress ${page}")
        endif()
    endif()
endforeach()
