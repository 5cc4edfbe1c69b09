# A hub's full data table read through the Qt SerialPort port from a
# simulated hub on a pseudo-terminal, at the line's real speed; and the
# decoding of a 512-slot table alone.
if(VERDALO_BUILD_GUI)
  add_executable(bench_hubdata ${CMAKE_CURRENT_LIST_DIR}/bench_hubdata.cpp)
  target_link_libraries(bench_hubdata PRIVATE vd_hubdata_qt vd_sim benchmark::benchmark)
  verdalo_warnings(bench_hubdata)
endif()
