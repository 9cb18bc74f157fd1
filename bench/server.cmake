# The recognition server's upload time beside djpeg: bench/server.sh builds and runs it.
add_executable(server_bench ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
target_link_libraries(server_bench PRIVATE velmora_server_core Threads::Threads)
# velmora-server under hostile clients: bench/server_stress.sh builds and runs it.
add_executable(server_stress ${CMAKE_CURRENT_LIST_DIR}/server_stress.cpp)
target_link_libraries(server_stress PRIVATE velmora_server_imaging Threads::Threads)
target_include_directories(server_stress PRIVATE ${PROJECT_SOURCE_DIR})
