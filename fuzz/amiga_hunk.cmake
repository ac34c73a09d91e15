velmora_fuzz_target(amiga_hunk_fuzz SOURCES amiga_hunk_fuzz.cpp LIBS velmora_amiga
  SEEDS ${CMAKE_SOURCE_DIR}/tests/emu/amiga/fixtures ${CMAKE_SOURCE_DIR}/tests/plugins/uadeplugin/fixtures)
