velmora_fuzz_target(bitmap_fuzz SOURCES bitmap_fuzz.cpp LIBS velmora_ui
  SEEDS ${CMAKE_SOURCE_DIR}/tests/ui/fixtures ${CMAKE_SOURCE_DIR}/data/theme)
