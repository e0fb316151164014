/* Sends a signal to one thread of a program, not to the program: the thread that started this
 * process. Run as the pause step of the fault shim (KORVANE_PAUSE_RUN="exec thread_signal 15"),
 * it reaches the thread that paused before its call, found as the thread whose children hold this
 * process (/proc/PARENT/task/TID/children), with tgkill, as a signal sent to a single thread of a
 * run on several threads would come.
 *
 *   thread_signal SIGNAL
 *
 * Exit status 0 once sent, 1 when no thread of the parent started this process. */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Does the thread's list of children (numbers separated by spaces) hold the process? */
static int StartedBy(pid_t parent, const char* thread, pid_t self) {
  char path[320];
  snprintf(path, sizeof path, "/proc/%d/task/%s/children", (int)parent, thread);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  char list[4096];
  const ssize_t size = read(fd, list, sizeof list - 1);
  close(fd);
  if (size <= 0) {
    return 0;
  }
  list[size] = '\0';
  for (char* at = list; *at != '\0';) {
    char* end = NULL;
    const long child = strtol(at, &end, 10);
    if (end == at) {
      break;
    }
    if (child == (long)self) {
      return 1;
    }
    at = end;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: thread_signal SIGNAL\n");
    return 2;
  }
  const int sig = atoi(argv[1]);
  const pid_t parent = getppid();
  const pid_t self = getpid();
  char folder[64];
  snprintf(folder, sizeof folder, "/proc/%d/task", (int)parent);
  DIR* tasks = opendir(folder);
  if (tasks == NULL) {
    return 1;
  }
  int sent = 0;
  for (struct dirent* entry = readdir(tasks); entry != NULL && !sent; entry = readdir(tasks)) {
    if (entry->d_name[0] != '.' && StartedBy(parent, entry->d_name, self)) {
      sent = syscall(SYS_tgkill, (long)parent, atol(entry->d_name), (long)sig) == 0;
    }
  }
  closedir(tasks);
  return sent ? 0 : 1;
}
