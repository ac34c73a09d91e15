velmora_fuzz_target(font_fuzz SOURCES font_fuzz.cpp LIBS velmora_ui
  SEEDS ${CMAKE_SOURCE_DIR}/data/theme)
