# The layers of src/: each folder has a rank, and a file in a folder may
# include only folders of a lower rank (or its own). Folders of one rank do
# not include each other. A new folder gets a line here.
#
#   rank 0  transport, version            nothing of the suite
#   rank 1  model, sim                    the unit image; the simulated unit
#   rank 2  link                          codec, sequencer, step catalogue
#   rank 3  formats, hubdata              profiles, program files, settings;
#                                         the hub data stack (the link's frame)
#   rank 4  editors, workflows            value entry and editors; connect, send
#   rank 5  monitors, programs, history   windows built on the editors
#   rank 6  shell, rssi_tool              the main window; the diagnostics program
#   rank 7  firmware                      the update, opened from the main window
#   rank 8  cli                           verdalo
#   rank 9  app                           Verdalo_Suite's composition root
set(VERDALO_LAYERS
  transport=0 version=0
  model=1 sim=1
  link=2
  formats=3 hubdata=3
  editors=4 workflows=4
  monitors=5 programs=5 history=5
  shell=6 rssi_tool=6
  firmware=7
  cli=8
  app=9)

function(verdalo_layer_rank folder out)
  set(_rank "")
  foreach(_entry IN LISTS VERDALO_LAYERS)
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _r)
    if(_name STREQUAL folder)
      set(_rank ${_r})
    endif()
  endforeach()
  set(${out} "${_rank}" PARENT_SCOPE)
endfunction()

# Every #include "<folder>/..." in src/ against the table. Returns the faults
# as a list of lines ("" when none).
function(verdalo_check_includes source_dir out)
  set(_faults "")
  file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${source_dir}/src ${source_dir}/src/*)
  foreach(_folder IN LISTS _folders)
    if(NOT IS_DIRECTORY ${source_dir}/src/${_folder})
      continue()
    endif()
    verdalo_layer_rank(${_folder} _rank)
    if(_rank STREQUAL "")
      list(APPEND _faults "src/${_folder} has no rank in cmake/Layers.cmake")
      continue()
    endif()
    file(GLOB_RECURSE _files ${source_dir}/src/${_folder}/*.h ${source_dir}/src/${_folder}/*.cpp)
    foreach(_file IN LISTS _files)
      file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
      foreach(_line IN LISTS _includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" _used "${_line}")
        if(_used STREQUAL _folder)
          continue()
        endif()
        verdalo_layer_rank(${_used} _used_rank)
        file(RELATIVE_PATH _rel ${source_dir} ${_file})
        if(_used_rank STREQUAL "")
          list(APPEND _faults "${_rel} includes ${_used}/, which has no rank")
        elseif(NOT _used_rank LESS _rank)
          list(APPEND _faults
            "${_rel} (${_folder}, rank ${_rank}) includes ${_used}/ (rank ${_used_rank})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${_faults}" PARENT_SCOPE)
endfunction()

# What a library links, directly or through other targets of the project.
function(_verdalo_linked_closure target out)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(TARGET ${_t})
      get_target_property(_type ${_t} TYPE)
      set(_libs "")
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_libs ${_t} LINK_LIBRARIES)
      endif()
      get_target_property(_ilibs ${_t} INTERFACE_LINK_LIBRARIES)
      foreach(_l IN LISTS _libs _ilibs)
        if(_l AND NOT _l MATCHES "NOTFOUND$" AND NOT _l MATCHES "^\\$<")
          list(APPEND _todo ${_l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

# At configure time: a core library links no Qt at all, a Qt core library no
# Qt Widgets (nor Qt Gui), whatever it pulls in through other libraries.
function(verdalo_check_library_kinds)
  get_property(_core GLOBAL PROPERTY VERDALO_CORE_LIBRARIES)
  get_property(_qtcore GLOBAL PROPERTY VERDALO_QT_CORE_LIBRARIES)
  foreach(_lib IN LISTS _core _qtcore)
    _verdalo_linked_closure(${_lib} _linked)
    if(_lib IN_LIST _core)
      set(_refused "^Qt6?::")
      set(_what "Qt")
    else()
      set(_refused "^Qt6?::(Widgets|Gui)$")
      set(_what "Qt Widgets")
    endif()
    foreach(_l IN LISTS _linked)
      if(_l MATCHES "${_refused}")
        message(FATAL_ERROR "${_lib} is a core library but links ${_l}; "
          "${_what} belongs in another kind of library (cmake/Warnings.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Run as a script (the test "Layers.Includes"): cmake -DSOURCE_DIR=... -P Layers.cmake
if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  verdalo_check_includes(${SOURCE_DIR} _faults)
  if(_faults)
    list(JOIN _faults "\n  " _text)
    message(FATAL_ERROR "Includes against the layers of cmake/Layers.cmake:\n  ${_text}")
  endif()
  message(STATUS "Layers: every include goes to a lower layer")
endif()
