velmora_fuzz_target(sid_lengths_fuzz SOURCES sid_lengths_fuzz.cpp LIBS sidplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/sidplugin/fixtures/lengths)
velmora_fuzz_target(sid_tune_fuzz SOURCES sid_tune_fuzz.cpp LIBS sidplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/sidplugin/fixtures)
