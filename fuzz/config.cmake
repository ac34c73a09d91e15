velmora_fuzz_target(config_fuzz SOURCES config_fuzz.cpp LIBS velmora_config
  SEEDS ${CMAKE_SOURCE_DIR}/data)
