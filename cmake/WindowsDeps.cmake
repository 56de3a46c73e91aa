# Windows builds: the libraries Debian ships for Linux only (liblzma, libFLAC, liblz4, libzstd and
# FFmpeg's libavformat, libavcodec, libavutil), built as static MinGW libraries from Debian's source
# packages by scripts/windows-deps into a cache outside the clone (the first configure builds them).
# Each becomes an imported target windeps::<name>; FFmpeg also under the name pkg-config gives it on
# Linux, so the movie pipeline links the same way on both systems.

option(TOOLKIT_WINDOWS_DEPS "Windows builds: build and link the libraries from Debian's source packages" ON)
if(NOT TOOLKIT_WINDOWS_DEPS OR NOT WIN32 OR NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(_target ${CMAKE_SYSTEM_PROCESSOR})
message(STATUS "Windows libraries for ${_target}: scripts/windows-deps (a first run builds them, some minutes)")
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-deps ${_target}
                OUTPUT_VARIABLE _prefixes RESULT_VARIABLE _result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "scripts/windows-deps ${_target} failed (${_result}); set TOOLKIT_WINDOWS_DEPS=OFF to build without them")
endif()
string(REPLACE "\n" ";" _prefixes "${_prefixes}")

# The cache keeps <package>_<version>/<target>/ for each package.
foreach(_prefix IN LISTS _prefixes)
  if(_prefix MATCHES "/([a-z0-9.+-]+)_[^/]+/${_target}$")
    set(_prefix_${CMAKE_MATCH_1} ${_prefix})
  endif()
endforeach()

# windeps_library(name package LIBRARIES a b ... [DEFINITIONS ...] [SYSTEM ...])
function(windeps_library name package)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;DEFINITIONS;SYSTEM" ${ARGN})
  set(prefix ${_prefix_${package}})
  if(NOT prefix)
    message(FATAL_ERROR "scripts/windows-deps gave no build of ${package}")
  endif()
  set(files)
  foreach(library IN LISTS ARG_LIBRARIES)
    if(NOT EXISTS ${prefix}/lib/lib${library}.a)
      message(FATAL_ERROR "${prefix}/lib/lib${library}.a is missing; remove ${prefix} to rebuild it")
    endif()
    list(APPEND files ${prefix}/lib/lib${library}.a)
  endforeach()
  add_library(windeps::${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(windeps::${name} SYSTEM INTERFACE ${prefix}/include)
  target_link_libraries(windeps::${name} INTERFACE ${files} ${ARG_SYSTEM})
  target_compile_definitions(windeps::${name} INTERFACE ${ARG_DEFINITIONS})
endfunction()

windeps_library(lzma xz-utils LIBRARIES lzma DEFINITIONS LZMA_API_STATIC)
windeps_library(flac flac LIBRARIES FLAC DEFINITIONS FLAC__NO_DLL)
windeps_library(lz4 lz4 LIBRARIES lz4)
windeps_library(zstd libzstd LIBRARIES zstd)
# Static FFmpeg: each library before the ones it uses, then the system's (its Libs.private).
windeps_library(ffmpeg ffmpeg LIBRARIES avformat avcodec avutil SYSTEM bcrypt ole32 user32)

add_library(PkgConfig::FFMPEG ALIAS windeps::ffmpeg)
set(FFMPEG_FOUND TRUE)
