# A firmware file read and planned, and whole updates of a simulated unit.
add_executable(bench_firmware ${CMAKE_CURRENT_LIST_DIR}/bench_firmware.cpp)
target_link_libraries(bench_firmware PRIVATE vd_firmware vd_sim benchmark::benchmark)
target_include_directories(bench_firmware PRIVATE ${PROJECT_SOURCE_DIR}/tests)
verdalo_warnings(bench_firmware)
