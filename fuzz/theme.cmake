velmora_fuzz_target(theme_fuzz SOURCES theme_fuzz.cpp LIBS velmora_theme
  SEEDS ${CMAKE_SOURCE_DIR}/data)
