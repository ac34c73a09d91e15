velmora_fuzz_target(amiga_player_fuzz SOURCES amiga_player_fuzz.cpp LIBS velmora_amiga
  SEEDS ${CMAKE_SOURCE_DIR}/tests/tools/amiga/fixtures)
target_compile_definitions(amiga_player_fuzz PRIVATE VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
if(TARGET amiga_data)
  add_dependencies(amiga_player_fuzz amiga_data)
endif()
