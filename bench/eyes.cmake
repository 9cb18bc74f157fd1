# The eye finder's evaluation (bench/eyes.sh): painted faces and the runner.
add_executable(eye_faces ${CMAKE_CURRENT_LIST_DIR}/eye_faces.cpp)
target_link_libraries(eye_faces PRIVATE velmora_server_imaging)
add_executable(eye_eval ${CMAKE_CURRENT_LIST_DIR}/eye_eval.cpp)
target_link_libraries(eye_eval PRIVATE velmora_vision)
