# The Windows build: qmdocx.dll, qmhost.exe and the tests, built from the
# same sources with mingw-w64 (./build-windows.sh sets everything up, with
# the toolchain file cmake/mingw-w64-x86_64.cmake). libxml2, libpng and zlib
# are linked in statically, as are the runtimes, so that the library needs
# nothing but the system's DLLs.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# libxml2 is a static library here; without this its headers would declare
# every function as imported from a DLL.
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
target_link_libraries(qmcore PUBLIC gdi32)
enable_language(RC)

# The string resources of the filter: linked into every module that holds
# the filter's code, so that it finds them in its own module.
function(qm_add_filter_resources target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/resources_win32.rc)
  set_property(TARGET ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
endfunction()

set_target_properties(qmdocx PROPERTIES PREFIX "")
qm_add_filter_resources(qmdocx)
qm_add_filter_resources(qmhost)
