# morvane links the reduced description reader (imageview_label) and the
# virtual PC only.
add_executable(morvane ${CMAKE_CURRENT_SOURCE_DIR}/morvane.cpp)
target_link_libraries(morvane PRIVATE imageview_label pc)
