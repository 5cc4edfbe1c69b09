# One exchange through the port and the codec over a pseudo-terminal, and the
# port's own machinery apart from the line.
add_executable(bench_comport ${CMAKE_CURRENT_LIST_DIR}/bench_comport.cpp)
target_link_libraries(bench_comport PRIVATE vd_link benchmark::benchmark)
target_include_directories(bench_comport PRIVATE ${PROJECT_SOURCE_DIR}/tests)
verdalo_warnings(bench_comport)
