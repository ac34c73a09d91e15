velmora_fuzz_target(formats_fuzz SOURCES formats_fuzz.cpp LIBS velmora_plugin_support
  SEEDS ${CMAKE_SOURCE_DIR}/data)
