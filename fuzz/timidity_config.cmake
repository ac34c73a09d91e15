velmora_fuzz_target(timidity_config_fuzz SOURCES timidity_config_fuzz.cpp LIBS timidity_adapter
  SEEDS ${CMAKE_SOURCE_DIR}/data/timidity)
