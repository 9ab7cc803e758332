/* Client side of the running application's control socket and single-instance lock.
 *
 * The main program holds an exclusive flock on
 *   $HOME/Library/Application Support/Voxtrel/voxtrel.lock
 * for its whole run and answers one JSON request line per connection on the Unix stream socket
 *   $HOME/Library/Application Support/Voxtrel/control.sock
 * These functions are what the opener and the launcher use to find and talk to it. Plain C, so
 * that any of the shell programs can call it; every function is safe to call from any thread
 * (nothing is shared between calls) and none writes to standard output or error.
 */
#ifndef VOXTREL_CONTROL_H
#define VOXTREL_CONTROL_H

#include <stddef.h>

#if defined(__GNUC__)
#define VX_CONTROL_API __attribute__((visibility("default")))
#else
#define VX_CONTROL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The four request lines, exactly as the main program expects them (32, 39, 30 and 42 bytes). */
#define VX_CMD_STATUS "{\"cmd\": \"status\", \"params\": {}}\n"
#define VX_CMD_SHOW_SETTINGS "{\"cmd\": \"show_settings\", \"params\": {}}\n"
#define VX_CMD_QUIT "{\"cmd\": \"quit\", \"params\": {}}\n"
#define VX_CMD_CHECK_UPDATES_UI "{\"cmd\": \"check_updates_ui\", \"params\": {}}\n"

/* Send one request line (NUL-terminated; the NUL is not sent) to the control socket under
 * `home` and read the reply once.
 *
 * Returns 1 when the connection was made, the peer runs as this process's effective user, the
 * one write took at least one byte and the one read returned at least one byte; `reply` then
 * holds the bytes read (at most reply_size - 1) followed by a NUL. Otherwise returns 0 and leaves
 * `reply` as it was. The socket path is cut to 103 bytes; sending and receiving each time out
 * after 3 seconds, so a call blocks for at most about 6 seconds. A peer that closed its end never
 * raises SIGPIPE. The socket is closed before the function returns, in every case.
 * Requires reply_size >= 2. */
VX_CONTROL_API int send_command(const char *home, const char *line, char *reply, size_t reply_size);

/* Whether a copy of the application runs for the user of `home`: 1 when the lock file exists and
 * another process holds its lock, 0 otherwise (no file, an unreadable file, a free lock, or any
 * other failure). The probe never creates the file; for an instant it may hold the lock itself,
 * and it releases it before returning. */
VX_CONTROL_API int copy_running(const char *home);

/* The version value of a status reply (NUL-terminated): the bytes after the first "\"version\"",
 * its next ':', and the next '"', up to the following '"'. No JSON is parsed: an escaped quote
 * ends the value. Returns 1 and sets *value and *length (pointing into `reply`) when found, else
 * 0 and leaves them alone. An empty value is found, with length 0. */
VX_CONTROL_API int reply_version(const char *reply, const char **value, size_t *length);

#ifdef __cplusplus
}
#endif

#endif
