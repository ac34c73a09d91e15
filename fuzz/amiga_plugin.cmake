velmora_fuzz_target(amiga_plugin_fuzz SOURCES amiga_plugin_fuzz.cpp LIBS uadeplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/uadeplugin/fixtures)
target_compile_definitions(amiga_plugin_fuzz PRIVATE VELMORA_RUN_DIR="${VELMORA_RUN_DIR}"
  VELMORA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/plugins/uadeplugin/fixtures")
if(TARGET amiga_data)
  add_dependencies(amiga_plugin_fuzz amiga_data velmora_run_dir)
endif()
