velmora_fuzz_target(aac_stream_fuzz SOURCES aac_stream_fuzz.cpp LIBS faadplugin
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/faadplugin/fixtures)
