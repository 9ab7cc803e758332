# The asset key and the sealed-text tables.
#
# Asset key: the build setting VOXTREL_ASSET_KEY (64 hex digits), from -DVOXTREL_ASSET_KEY=... or
# the environment variable of the same name; when neither is set, a key drawn at random on the
# first configure is kept in ${VOXTREL_ASSET_KEY_FILE} (mode 0600) and reused. The key is never
# printed: it reaches the compiler through a generated source file and the sealing tool through
# the key file, never through a command line.
#
# voxtrel_sealed_table(<target> <cpp_namespace> <path/to/sealed.txt>)
#   Seals every entry of sealed.txt at build time (tools/seal.cpp) into a generated source added
#   to <target>, and gives <target> the include directory under which
#   #include "sealed/<cpp_namespace>.hpp" declares, in namespace vx::sealed::<cpp_namespace>,
#   kCount, enum class Id (one enumerator per entry: _SPOKEN_EXTRAS_1 is Id::kSpokenExtras1),
#   kEntries[kCount] (sealed blobs, std::string_view), kNames[kCount], entry(Id), name(Id) and
#   index_of(name) (kCount when no entry has that name).
#   Call it once per namespace. Editing sealed.txt, the key or the tool reseals.

set(VOXTREL_ASSET_KEY_FILE ${CMAKE_BINARY_DIR}/voxtrel_asset_key)
set(VOXTREL_ASSET_KEY_SOURCE ${CMAKE_BINARY_DIR}/generated/sealring_key.cpp)
set(VOXTREL_SEALED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/sealed)

# A -D value is handed over once and then dropped from the cache, so the key lives in the key
# file only (later configures reuse it); the environment variable is read on every configure.
set(_vx_env_key "$ENV{VOXTREL_ASSET_KEY}")
if(DEFINED CACHE{VOXTREL_ASSET_KEY} AND NOT "$CACHE{VOXTREL_ASSET_KEY}" STREQUAL "")
  set(ENV{VOXTREL_ASSET_KEY} "$CACHE{VOXTREL_ASSET_KEY}")
endif()
execute_process(
  COMMAND "${Python_EXECUTABLE}" ${PROJECT_SOURCE_DIR}/cmake/voxtrel_key.py
          ${VOXTREL_ASSET_KEY_FILE} ${VOXTREL_ASSET_KEY_SOURCE}
  RESULT_VARIABLE _vx_key_rc
  OUTPUT_VARIABLE _vx_key_origin
  ERROR_VARIABLE _vx_key_error
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
set(ENV{VOXTREL_ASSET_KEY} "${_vx_env_key}")
unset(_vx_env_key)
if(NOT _vx_key_rc EQUAL 0)
  message(FATAL_ERROR "Voxtrel asset key: ${_vx_key_error}")
endif()
unset(VOXTREL_ASSET_KEY CACHE)  # settled in the key file; a bad -D value stays to be corrected
message(STATUS "Voxtrel asset key: ${_vx_key_origin}")
# A changed key file (a new key) reconfigures, which rewrites the key source.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cmake/voxtrel_key.py ${VOXTREL_ASSET_KEY_FILE})

function(voxtrel_sealed_table target ns txt)
  get_filename_component(txt ${txt} ABSOLUTE)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${txt})
  set(hpp ${VOXTREL_SEALED_INCLUDE_DIR}/sealed/${ns}.hpp)
  set(cpp ${VOXTREL_SEALED_INCLUDE_DIR}/sealed/${ns}.cpp)
  add_custom_command(
    OUTPUT ${hpp} ${cpp}
    COMMAND voxtrel_seal --key-file ${VOXTREL_ASSET_KEY_FILE} --namespace ${ns}
            --input ${txt} --display-name ${shown} --header ${hpp} --source ${cpp}
    DEPENDS voxtrel_seal ${txt} ${VOXTREL_ASSET_KEY_FILE}
    COMMENT "Sealing ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp} ${hpp})
  target_include_directories(${target} PRIVATE ${VOXTREL_SEALED_INCLUDE_DIR})
endfunction()
