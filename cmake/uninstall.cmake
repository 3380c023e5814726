# `make uninstall`: removes what the last `cmake --install` of a build folder
# put there, as its install_manifest.txt lists it, under $ENV{DESTDIR} as the
# install was; then the folders of korvelan's own that are left empty: a
# folder named korvelan that holds an installed file, and the folders between
# it and the file. Folders shared with other programs, such as bin or
# share/man/man1, stay.
#   cmake -DMANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No install manifest '${MANIFEST}': nothing was installed from this build "
                        "folder (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
# Each file's own folders, deepest first; a folder recurs after each of its
# subfolders, so it is tried again once they are gone.
set(folders "")
foreach(file IN LISTS installed)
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
    set(own "")
    get_filename_component(folder "${file}" DIRECTORY)
    while(folder MATCHES "/korvelan(/|$)")
        list(APPEND own "${folder}")
        get_filename_component(name "${folder}" NAME)
        if(name STREQUAL "korvelan")
            list(APPEND folders ${own})
            break()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
foreach(folder IN LISTS folders)
    set(path "$ENV{DESTDIR}${folder}")
    if(IS_DIRECTORY "${path}")
        file(GLOB left "${path}/*")
        if(NOT left)
            message(STATUS "Removing ${path}/")
            file(REMOVE_RECURSE "${path}")
        endif()
    endif()
endforeach()
