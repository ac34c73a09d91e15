velmora_fuzz_target(adlib_fuzz SOURCES adlib_fuzz.cpp LIBS aplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/aplugin/fixtures)
