velmora_fuzz_target(amiga_machine_fuzz SOURCES amiga_machine_fuzz.cpp LIBS velmora_amiga
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/uadeplugin/fixtures)
