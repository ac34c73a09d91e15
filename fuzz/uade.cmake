# The detection's seeds start with the 4 bytes its target reads as a size.
velmora_fuzz_target(uade_detection_fuzz SOURCES uade_detection_fuzz.cpp LIBS uadeplugin
  SEEDS ${CMAKE_SOURCE_DIR}/fuzz/seeds/uade_detection)
velmora_fuzz_target(eagleplayer_fuzz SOURCES eagleplayer_fuzz.cpp LIBS uadeplugin
  SEEDS ${CMAKE_SOURCE_DIR}/data)
