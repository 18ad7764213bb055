# Real JPEG streams made by libjpeg, for the tests, the benchmarks and the fuzz
# seeds alike; whichever folder comes first defines the library.
if(NOT TARGET qolt_jpeg_fixtures)
  find_package(JPEG REQUIRED)
  add_library(qolt_jpeg_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/JpegFixtures.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/JpegWriter.cpp)
  target_include_directories(qolt_jpeg_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(qolt_jpeg_fixtures PUBLIC qolt_options JPEG::JPEG)
endif()
