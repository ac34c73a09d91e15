velmora_fuzz_target(archive_fuzz SOURCES archive_fuzz.cpp LIBS velmora_lists velmora_hw
  SEEDS ${CMAKE_SOURCE_DIR}/tests/archive/data ${CMAKE_SOURCE_DIR}/tests/archive/fixtures)
