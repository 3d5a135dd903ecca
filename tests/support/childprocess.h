#pragma once

// A forked child process for the tests that kill a program at random points
// or run it on a full disk. The child runs a function and reports through a
// pipe; it never returns into the test framework.

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace child {

struct Process
{
    pid_t pid = -1;
    int reports = -1; // read end of the child's report pipe
};

// Forks; the child runs `body` with the write end of the report pipe and
// ends with exit code 0, or 3 when `body` threw (its message reported first).
inline Process start(const std::function<void(int reportFd)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        try {
            body(fds[1]);
        } catch (const std::exception& e) {
            const QByteArray what = QByteArray("exception: ") + e.what() + '\n';
            [[maybe_unused]] const ssize_t n =
                ::write(fds[1], what.constData(), size_t(what.size()));
            code = 3;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

inline void report(int fd, const QByteArray& line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t n = ::write(fd, text.constData(), size_t(text.size()));
}

inline void report(int fd, const QString& line)
{
    report(fd, line.toUtf8());
}

// Everything the child reported, read until it has ended; closes the pipe.
inline QByteArray readAll(Process& p)
{
    QByteArray all;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(p.reports, buf, sizeof buf);
        if (n > 0)
            all.append(buf, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(p.reports);
    p.reports = -1;
    return all;
}

// Waits for the child; its wait status.
inline int wait(Process& p)
{
    int status = 0;
    while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline void kill(Process& p)
{
    ::kill(p.pid, SIGKILL);
}

// In the child: files may grow to `bytes` at most, and a write beyond that
// fails with EFBIG as on a full disk instead of ending the process.
inline void limitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace child
