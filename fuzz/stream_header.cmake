velmora_fuzz_target(stream_header_fuzz SOURCES stream_header_fuzz.cpp LIBS vgmstream_adapter
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/vgmstreamplugin/fixtures)
