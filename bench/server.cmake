# The recognition server's upload time beside djpeg: bench/server.sh builds and runs it.
add_executable(server_bench ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
target_link_libraries(server_bench PRIVATE velmora_server_core Threads::Threads)
