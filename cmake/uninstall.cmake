# `make uninstall`: removes what the last `cmake --install` of a build folder
# put there, as its install_manifest.txt lists it, under $ENV{DESTDIR} as the
# install was; then the folders of korvelan's own that are left empty: a
# folder named korvelan that holds an installed file, and the folders between
# it and the file, below PREFIX when it is given. Folders shared with other
# programs, such as bin or share/man/man1, stay, and so does any folder that
# still holds something.
#
# Every path is taken literally: nothing is globbed, so brackets, `*` and `?`
# in PREFIX or DESTDIR are characters of a name like any other. A folder is
# removed with rmdir, which removes only an empty one.
#   cmake -DMANIFEST=build/install_manifest.txt [-DPREFIX=/usr/local] -P cmake/uninstall.cmake
cmake_policy(VERSION 3.20)
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No install manifest '${MANIFEST}': nothing was installed from this build "
                        "folder (make install writes it)")
endif()
# The manifest is read line by line as text, never as a CMake list, whose
# items a `;` would split and a `[` would join.
file(READ "${MANIFEST}" manifest)
set(prefix_given FALSE)
if(DEFINED PREFIX AND NOT PREFIX STREQUAL "")
    set(prefix_given TRUE)
    string(LENGTH "${PREFIX}/" prefix_length)
endif()
while(NOT manifest STREQUAL "")
    string(FIND "${manifest}" "\n" line_end)
    if(line_end EQUAL -1)
        set(file "${manifest}")
        set(manifest "")
    else()
        string(SUBSTRING "${manifest}" 0 ${line_end} file)
        math(EXPR rest_start "${line_end} + 1")
        string(SUBSTRING "${manifest}" ${rest_start} -1 manifest)
    endif()
    if(file STREQUAL "")
        continue()
    endif()
    set(path "$ENV{DESTDIR}${file}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
        if(EXISTS "${path}" OR IS_SYMLINK "${path}")
            message(FATAL_ERROR "Cannot remove ${path}")
        endif()
    else()
        message(STATUS "Already gone: ${path}")
    endif()
    # The file's own folders, deepest first, up to the folder named korvelan;
    # only the part below the prefix names folders of korvelan's own. Each
    # is removed once empty, so the last file of a folder takes it along.
    set(top "")
    if(prefix_given)
        string(SUBSTRING "${file}" 0 ${prefix_length} start)
        if(start STREQUAL "${PREFIX}/")
            set(top "${PREFIX}")
        endif()
    endif()
    string(LENGTH "${top}" top_length)
    get_filename_component(folder "${file}" DIRECTORY)
    while(NOT folder STREQUAL top)
        string(SUBSTRING "${folder}" ${top_length} -1 below)
        if(NOT below MATCHES "/korvelan(/|$)")
            break()
        endif()
        set(own "$ENV{DESTDIR}${folder}")
        if(IS_DIRECTORY "${own}" AND NOT IS_SYMLINK "${own}")
            execute_process(COMMAND rmdir -- "${own}" RESULT_VARIABLE kept ERROR_QUIET)
            if(kept EQUAL 0)
                message(STATUS "Removed ${own}/")
            endif()
        endif()
        get_filename_component(name "${folder}" NAME)
        if(name STREQUAL "korvelan")
            break()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endwhile()
