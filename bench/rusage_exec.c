/* Runs a command and reports its peak memory and CPU time, which only the
   parent that reaps it can read exactly:
     rusage_exec REPORT_FILE PROGRAM [ARGUMENTS...]
   writes "MAXRSS_KB USER_US SYSTEM_US" into REPORT_FILE and exits with the
   command's status. */
#include <errno.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s REPORT_FILE PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  FILE* report = fopen(argv[1], "w");
  if (!report) return 1;
  fprintf(report, "%ld %lld %lld\n", usage.ru_maxrss,
          (long long)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec,
          (long long)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec);
  fclose(report);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
