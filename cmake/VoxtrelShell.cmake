# The application shell's native programs and the control library are not Python modules: they
# live in a folder `voxtrel_shell/` beside the `voxtrel` package, in a development build (in the
# source tree) as in an installed wheel.
if(VOXTREL_INPLACE)
  set(VOXTREL_SHELL_DIR ${PROJECT_SOURCE_DIR}/voxtrel_shell)
else()
  set(VOXTREL_SHELL_DIR ${PROJECT_BINARY_DIR}/voxtrel_shell)
endif()

# Where the launcher's alert dialog program lies, fixed at build time (never taken from the
# environment).
set(VOXTREL_ALERT_PROGRAM "/usr/bin/zenity" CACHE FILEPATH
    "Dialog program the launcher replaces itself with when the interpreter cannot be started")

# voxtrel_shell_output(<target>): build <target> into the shell folder and install it there.
function(voxtrel_shell_output target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VOXTREL_SHELL_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${VOXTREL_SHELL_DIR}
    INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} RUNTIME DESTINATION voxtrel_shell LIBRARY DESTINATION voxtrel_shell)
endfunction()

# The build's signing key: an Ed25519 private key (PEM) that seals bundles (tools/bundle_seal);
# the opener carries its public key and lifts the quarantine mark only from a bundle sealed with
# it. VOXTREL_SIGNING_KEY names a key file; unset, a key drawn on the first build is kept in the
# build folder (mode 0600) and reused. The key is never printed.
set(VOXTREL_SIGNING_KEY "" CACHE FILEPATH "Ed25519 private key (PEM) that seals the bundles")
if(VOXTREL_SIGNING_KEY)
  set(VOXTREL_SIGNING_KEY_FILE ${VOXTREL_SIGNING_KEY})
else()
  set(VOXTREL_SIGNING_KEY_FILE ${CMAKE_BINARY_DIR}/voxtrel_signing_key.pem)
endif()
