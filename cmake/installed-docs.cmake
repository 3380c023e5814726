# Run by `cmake --install` (see the install rules of CMakeLists.txt): writes
# the manual page and KORVELAN.doc as they are installed. The copies in the
# source tree name the folders of an install into /usr/local; these name the
# folders of this install, whatever prefix it was given at configure or at
# install time. Nothing else in them changes, line ends included.
#   KORVELAN_SOURCE_DIR  the source tree
#   KORVELAN_STAGE       where the installed copies are written
#   KORVELAN_DATADIR     CMAKE_INSTALL_DATADIR, KORVELAN_DOCDIR CMAKE_INSTALL_DOCDIR
# CMAKE_INSTALL_PREFIX is the prefix of the install being run.
cmake_policy(PUSH)
cmake_policy(VERSION 3.16)
foreach(dir DATADIR DOCDIR)
    if(IS_ABSOLUTE "${KORVELAN_${dir}}")
        set(full_${dir} "${KORVELAN_${dir}}")
    else()
        set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${KORVELAN_${dir}}")
    endif()
endforeach()
file(MAKE_DIRECTORY "${KORVELAN_STAGE}")
foreach(document korvelan.1 KORVELAN.doc)
    set(source "${KORVELAN_SOURCE_DIR}/${document}")
    # file(READ) drops the CR of CR LF; configure_file puts it back where the
    # source has it. The text's own @ are written as @AT@ so that it
    # substitutes nothing else.
    file(READ "${source}" bytes HEX)
    set(line_ends UNIX)
    if(bytes MATCHES "^(..)*0d0a")
        set(line_ends CRLF)
    endif()
    file(READ "${source}" text)
    string(REPLACE "/usr/local/share/korvelan" "${full_DATADIR}/korvelan" text "${text}")
    string(REPLACE "/usr/local/share/doc/korvelan" "${full_DOCDIR}" text "${text}")
    string(REPLACE "@" "@AT@" text "${text}")
    set(AT "@")
    file(WRITE "${KORVELAN_STAGE}/${document}.in" "${text}")
    configure_file("${KORVELAN_STAGE}/${document}.in" "${KORVELAN_STAGE}/${document}"
                   @ONLY NEWLINE_STYLE ${line_ends})
endforeach()
cmake_policy(POP)
