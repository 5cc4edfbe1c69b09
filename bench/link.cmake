# End to end against the wire: CONNECT and SEND through the command line's
# link against a simulator pacing both directions at a real line's rate.
add_executable(bench_link ${CMAKE_CURRENT_LIST_DIR}/bench_link.cpp)
target_link_libraries(bench_link PRIVATE vd_cli vd_sim benchmark::benchmark)
verdalo_warnings(bench_link)
