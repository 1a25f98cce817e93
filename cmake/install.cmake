# What `cmake --install` puts in place for a host program's developer: the
# shared library, the public header, a pkg-config file (qmdocx.pc) and a
# CMake package configuration whose imported target is qmdocx::qmdocx.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

target_include_directories(qmdocx INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(qmdocx PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  PUBLIC_HEADER ${CMAKE_SOURCE_DIR}/include/qmdocx.h)

install(TARGETS qmdocx EXPORT qmdocxTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QM_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qmdocx)
install(EXPORT qmdocxTargets NAMESPACE qmdocx:: DESTINATION ${QM_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qmdocxConfig.cmake.in
  ${CMAKE_BINARY_DIR}/qmdocxConfig.cmake
  INSTALL_DESTINATION ${QM_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qmdocxConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qmdocxConfig.cmake ${CMAKE_BINARY_DIR}/qmdocxConfigVersion.cmake
  DESTINATION ${QM_CMAKE_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own place, so that an
# installation under any --prefix is right without configuring again.
set(QM_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QM_PKGCONFIG_TO_PREFIX /prefix/${QM_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" QM_PKGCONFIG_TO_PREFIX "${QM_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qmdocx.pc.in ${CMAKE_BINARY_DIR}/qmdocx.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qmdocx.pc DESTINATION ${QM_PKGCONFIG_DIR})
