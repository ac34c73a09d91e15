velmora_fuzz_target(smf_meta_fuzz SOURCES smf_meta_fuzz.cpp LIBS timidity_adapter
  SEEDS ${CMAKE_SOURCE_DIR}/tools/smf)
