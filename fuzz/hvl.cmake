velmora_fuzz_target(hvl_fuzz SOURCES hvl_fuzz.cpp LIBS hvlplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/hvlplugin)
