# Sources written for one system: a file named *_linux.cpp (a test:
# *_linux_test.cpp) is built only for Linux, one named *_win32.cpp
# (*_win32_test.cpp) only for Windows; every other source is built for both.
# qm_keep_system_files(VAR) drops from the list VAR the files of the other
# system.
function(qm_keep_system_files var)
  set(files ${${var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_linux(_test)?\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_win32(_test)?\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
