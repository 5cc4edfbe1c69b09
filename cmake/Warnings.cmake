# The project's own code builds with these warnings. With VERDALO_WERROR
# (CI and scripts/*.sh turn it on) they are errors; a packager's build with a
# newer compiler is not broken by a warning it did not know. Third-party
# headers come in as SYSTEM includes (Qt, GoogleTest), so they do not trip it.
function(verdalo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
  if(VERDALO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The three kinds of library. Each is static, sees src/ and the generated
# headers, and is checked by cmake/Layers.cmake.
#
# A core library: plain C++ and POSIX, no Qt at all. Tested without a display.
function(verdalo_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC Threads::Threads)
  verdalo_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY VERDALO_CORE_LIBRARIES ${name})
endfunction()

# A Qt core library: QtCore and Qt SerialPort (event loop, threads, the Qt
# serial port), never Qt Widgets or Qt Gui. Tested without a display. AUTOMOC
# runs only when the library has QObject classes (say AUTOMOC first).
#   verdalo_qt_core_library(vd_x [AUTOMOC] sources...)
function(verdalo_qt_core_library name)
  cmake_parse_arguments(Q "AUTOMOC" "" "" ${ARGN})
  add_library(${name} STATIC ${Q_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::SerialPort Threads::Threads)
  set_target_properties(${name} PROPERTIES AUTOMOC ${Q_AUTOMOC})
  verdalo_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY VERDALO_QT_CORE_LIBRARIES ${name})
endfunction()

# A window library: Qt Widgets, with AUTOMOC for its QObject classes.
function(verdalo_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  verdalo_warnings(${name})
endfunction()

# A test executable per subsystem: tests/<subsystem>/ -> test_<subsystem>.
function(verdalo_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  verdalo_warnings(${name})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 30)
endfunction()

# Puts the shipped settings file into Data/ beside a program (in its
# RUNTIME_OUTPUT_DIRECTORY, or the calling folder's build folder), where the
# program looks first (its ExeDir).
function(verdalo_ship_settings_file program)
  get_target_property(_dir ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT _dir)
    set(_dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(_out ${_dir}/Data/Config.ini)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}/Data
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/Data/Config.ini ${_out}
    DEPENDS ${PROJECT_SOURCE_DIR}/Data/Config.ini
    COMMENT "Copying Data/Config.ini beside ${program}")
  add_custom_target(${program}_settings DEPENDS ${_out})
  add_dependencies(${program} ${program}_settings)
endfunction()
