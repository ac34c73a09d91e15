velmora_fuzz_target(ym_fuzz SOURCES ym_fuzz.cpp LIBS stsoundplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/stsoundplugin/fixtures)
