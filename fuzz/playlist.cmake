velmora_fuzz_target(playlist_fuzz SOURCES playlist_fuzz.cpp LIBS velmora_lists
  SEEDS ${CMAKE_SOURCE_DIR}/tests/lists/fixtures/playlists)
