velmora_fuzz_target(sc68_file_fuzz SOURCES sc68_file_fuzz.cpp LIBS sc68plugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/sc68plugin/fixtures)
