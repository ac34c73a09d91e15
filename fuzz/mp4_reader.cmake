velmora_fuzz_target(mp4_reader_fuzz SOURCES mp4_reader_fuzz.cpp LIBS aac_parsers
  SEEDS ${CMAKE_SOURCE_DIR}/tests/plugins/faadplugin/fixtures)
