velmora_fuzz_target(amiga_player_fuzz SOURCES amiga_player_fuzz.cpp LIBS uadeplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/uadeplugin/fixtures)
target_compile_definitions(amiga_player_fuzz PRIVATE VELMORA_RUN_DIR="${VELMORA_RUN_DIR}")
if(TARGET amiga_data)
  add_dependencies(amiga_player_fuzz amiga_data velmora_run_dir)
endif()
