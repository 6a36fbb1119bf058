// Test-only preload: holds one chosen call to tcsetattr for a while, just
// before or just after it takes effect, and says so on standard error, so a
// test can send a signal while the program is changing the terminal's modes.
// HOLD_TCSETATTR="N:before" or "N:after" picks the program's Nth call.
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): dlsym's RTLD_NEXT needs it
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int held_call;   // 0: none
static int hold_after;  // else before
static int calls;

__attribute__((constructor)) static void read_setting(void) {
  const char* setting = getenv("HOLD_TCSETATTR");
  if (!setting) return;
  held_call = atoi(setting);
  hold_after = strstr(setting, ":after") != NULL;
}

static void hold(void) {
  // A window title: nothing shows on the screen, the test sees the bytes.
  static const char marker[] = "\033]0;tcsetattr held\007";
  ssize_t n = write(STDERR_FILENO, marker, sizeof marker - 1);
  (void)n;
  struct timespec left = {5, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int tcsetattr(int fd, int actions, const struct termios* modes) {
  static int (*real)(int, int, const struct termios*);
  if (!real) real = (int (*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
  const int held = ++calls == held_call;
  if (held && !hold_after) hold();
  const int result = real(fd, actions, modes);
  const int saved_errno = errno;
  if (held && hold_after) hold();
  errno = saved_errno;
  return result;
}
