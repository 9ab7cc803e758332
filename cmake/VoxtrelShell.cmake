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
