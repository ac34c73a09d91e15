velmora_fuzz_target(keymap_fuzz SOURCES keymap_fuzz.cpp LIBS velmora_app
  SEEDS ${CMAKE_SOURCE_DIR}/data)
