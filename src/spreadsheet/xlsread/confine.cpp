#include "confine.h"

#include "spreadsheet/xlscellstream.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define PLEMO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLEMO_SANITIZED 1
#endif

namespace {

void limit(int resource, rlim_t value, rlim_t hard = 0)
{
    const rlimit bound{value, hard ? hard : value};
    setrlimit(resource, &bound);
}

#if defined(__x86_64__)
constexpr unsigned int AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int AuditArch = AUDIT_ARCH_AARCH64;
#endif

// socket() fails with EACCES; any other system call goes through. Calls of another ABI
// (x32, i386 on x86-64) end the process, since their numbers differ.
void denySockets()
{
#if defined(__x86_64__) || defined(__aarch64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
#endif
}

} // namespace

void ConfineReader()
{
    // Only standard input, output and error stay open.
    const long open = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (open > 0 && open < 65536 ? open : 65536); ++fd)
        close(fd);
    // An own, empty network namespace where the kernel allows it; the filter holds anyway.
    unshare(CLONE_NEWUSER | CLONE_NEWNET);
    denySockets();
    // SIGXCPU at the soft limit tells the program why the reader ended.
    limit(RLIMIT_CPU, XlsStream::CpuSeconds, XlsStream::CpuSeconds + 1);
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_NOFILE, XlsStream::OpenFiles);
#ifndef PLEMO_SANITIZED
    limit(RLIMIT_AS, XlsStream::MemoryLimitBytes);
    limit(RLIMIT_NPROC, 0);
#endif
}
