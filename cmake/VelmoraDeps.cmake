# Every third-party library, as an imported target named Dep::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(velmora_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(Dep::${name} ALIAS PkgConfig::${name})
endfunction()

velmora_pkg(SDL sdl)
velmora_pkg(ZLIB zlib)
velmora_pkg(ID3TAG id3tag)
velmora_pkg(MPG123 libmpg123)
velmora_pkg(TREMOR vorbisidec)
velmora_pkg(FLAC flac)
velmora_pkg(WAVPACK wavpack)
velmora_pkg(GME libgme)
velmora_pkg(MODPLUG libmodplug)
velmora_pkg(ADPLUG adplug)
velmora_pkg(BINIO libbinio)
velmora_pkg(ARCHIVE libarchive)
velmora_pkg(FAAD faad2)
velmora_pkg(AVFORMAT libavformat)
velmora_pkg(AVCODEC libavcodec)
velmora_pkg(AVUTIL libavutil)
velmora_pkg(SWRESAMPLE libswresample)
velmora_pkg(SIDPLAYFP libsidplayfp)
velmora_pkg(MD libmd)
velmora_pkg(LHASA liblhasa)

# Packages without a pkg-config file.
function(velmora_plain_lib name header library)
  find_path(${name}_INCLUDE ${header} REQUIRED)
  find_library(${name}_LIBRARY ${library} REQUIRED)
  add_library(Dep::${name} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Dep::${name} PROPERTIES
    IMPORTED_LOCATION ${${name}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${name}_INCLUDE})
endfunction()

velmora_plain_lib(WILDMIDI wildmidi_lib.h WildMidi)
