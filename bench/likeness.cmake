# The likeness evaluation on drawn people: bench/likeness.sh builds and runs it.
add_executable(likeness_eval ${CMAKE_CURRENT_LIST_DIR}/likeness_eval.cpp)
target_link_libraries(likeness_eval PRIVATE velmora_server_core Threads::Threads)
