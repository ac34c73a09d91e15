# Run in a folder without formats.db, with relative paths.
file(MAKE_DIRECTORY render_work)
file(COPY ${FIXTURES}/tune.mod DESTINATION render_work)
file(WRITE render_work/notes.txt "no song in here\n")
file(REMOVE render_work/empty.wav)

# No seconds of a song: a bare 44-byte WAV header.
execute_process(COMMAND ${RENDER} tune.mod empty.wav --seconds 0
  WORKING_DIRECTORY render_work RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velmora-render failed: ${rc}")
endif()
file(SIZE render_work/empty.wav size)
if(NOT size EQUAL 44)
  message(FATAL_ERROR "expected a 44-byte WAV, got ${size} bytes")
endif()

# A file that every plug-in is asked about and none plays: told so, code 1.
execute_process(COMMAND ${RENDER} notes.txt out.wav
  WORKING_DIRECTORY render_work RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no plug-in plays")
  message(FATAL_ERROR "expected 'no plug-in plays' and code 1, got ${rc}: ${err}")
endif()

# A subtune the song does not have: told so, code 1, no WAV.
file(REMOVE render_work/sub.wav)
execute_process(COMMAND ${RENDER} tune.mod sub.wav --subtune 1
  WORKING_DIRECTORY render_work RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "has no subtune 1" OR EXISTS render_work/sub.wav)
  message(FATAL_ERROR "expected 'has no subtune 1', code 1 and no WAV, got ${rc}: ${err}")
endif()
