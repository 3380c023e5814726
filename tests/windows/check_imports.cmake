# Fails unless every DLL that PROGRAM imports is a system DLL: KERNEL32 and
# the C run-time (msvcrt, or the UCRT with its api-ms-win-crt-* parts).
# A compiler DLL (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) would have to
# be shipped beside the program, which then does not start without it.
#   cmake -DOBJDUMP=... -DPROGRAM=korvelan.exe -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
if(NOT lines)
    message(FATAL_ERROR "no imported DLL found in ${PROGRAM}: not a Windows program?")
endif()
set(foreign)
foreach(line IN LISTS lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" name)
    message(STATUS "imports ${dll}")
    if(NOT name MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
        list(APPEND foreign ${dll})
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "${PROGRAM} needs DLLs beside it: ${foreign}")
endif()
