/*
 * Runs a program as a child with stdin, stdout and stderr on pipes, feeds it the input and
 * collects both outputs under a deadline, then reports its exit status, terminating signal and
 * whether it timed out. For tests of failing writes, the child's stdout can instead be closed,
 * pointed at /dev/full, or pointed at a pipe with no reader. The parent polls in slices of at most
 * 20 ms until the child exits or the deadline passes, drains what is left in the pipes and reaps
 * the child.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "support/default_signals.h"

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::vector<std::string>& env, int timeout_ms, StdoutTo stdout_to) {
  ProcessResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // If any pipe cannot be made, the default result comes back and nothing is started.
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the program must not wait for a key
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of in_pipe, or its own stdin would never reach end of
    // file.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    use_default_signals();
    if (stdout_to == StdoutTo::kClosed) close(1);
    if (stdout_to == StdoutTo::kFullDisk) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      close(full);
    }
    // With the read end closed, every write to stdout fails with EPIPE. With kReaderGone, SIGPIPE
    // is ignored so the program sees the error; otherwise SIGPIPE keeps the disposition
    // use_default_signals gave it.
    if (stdout_to == StdoutTo::kReaderGone || stdout_to == StdoutTo::kReaderGoneSignalled) {
      int gone[2];
      if (pipe(gone) != 0) _exit(126);
      close(gone[0]);
      dup2(gone[1], 1);
      close(gone[1]);
      if (stdout_to == StdoutTo::kReaderGone) signal(SIGPIPE, SIG_IGN);
    }
    // putenv keeps the pointer; the string stays valid until exec copies the environment.
    for (const auto& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // 127 marks a failed exec, as 126 marks a failed pipe above.
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // If the child exits early, writing its input yields an EPIPE error rather than a signal.
  // Non-blocking writes keep a full stdin pipe from stalling the reading of output.
  signal(SIGPIPE, SIG_IGN);
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // Empty input closes stdin at once; a negative descriptor makes poll skip that slot.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  int status = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out_fd >= 0 || err_fd >= 0) {
    // The child's exit, not the end of its pipes, ends the run: processes it
    // starts may hold the pipes open longer (Wine's server does, for seconds).
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // The cap keeps waitpid checked often: with 5 ms left, poll waits 5 ms, with 900 it waits 20.
    if (poll(fds, 3, static_cast<int>(std::min<long long>(left, 20))) < 0 && errno != EINTR) break;
    char buffer[4096];
    for (int k = 0; k < 2; ++k) {
      int& fd = k == 0 ? out_fd : err_fd;
      if (fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close(fd);
          fd = -1;
        }
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A hard error such as EPIPE counts all input as written, so stdin is closed and never
      // written again.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  // Whatever the child wrote before it exited is in the pipes now.
  for (int k = 0; k < 2; ++k) {
    int& fd = k == 0 ? out_fd : err_fd;
    if (fd < 0) continue;
    // Non-blocking reads end the drain once the pipe is empty, even if another process still holds
    // its write end. After a timeout nothing is read.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n = 0;
    while (exited && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
      if (n > 0) (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  }
  // After a timeout or a poll failure, this blocking wait reaps the child, killed or not.
  if (!exited) waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
