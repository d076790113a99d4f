#include "platform/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace platform {
namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;
// Attempts at a temporary name that nobody has taken.
constexpr int kNameAttempts = 100;
constexpr char kPartMark[] = ".part";
constexpr int kRandomLength = 6;
constexpr int kSuffixLength = static_cast<int>(sizeof kPartMark - 1) + kRandomLength;
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The temporary is named, renamed and removed relative to a descriptor of
// its directory (openat, renameat, unlinkat), never by a path of its own: a
// target whose path is near PATH_MAX would otherwise be written through a
// temporary whose path is too long, and only the last component, held to
// the limit on names, grows by the suffix. The *at calls are in every Linux
// since 2.6.16 and in POSIX.1-2008. The console's Linux 2.4 has none of
// them: built with SYNTH_LINUX_2_4, every file is named by its path
// (the directory's path and the name) with the plain calls below, and a
// target whose temporary's path would not fit PATH_MAX is refused with
// ENAMETOOLONG.

#if SYNTH_LINUX_2_4
// The paths of the directories the replacements hold open, by descriptor,
// so that a call "in" a directory can name the file by its path. The
// signal handler reads them too, so an entry is filled before its
// descriptor is marked, as the signal slots below are.
constexpr int kDirectoryPaths = 8;
struct DirectoryPath {
    volatile std::sig_atomic_t descriptor;  // -1: free
    char path[PATH_MAX];
};
DirectoryPath directoryPaths[kDirectoryPaths] = {
    {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}};
std::mutex claimingPaths;

bool rememberDirectory(int fd, const std::string& path) {
    if (path.size() >= sizeof directoryPaths[0].path) return false;
    const std::lock_guard<std::mutex> lock(claimingPaths);
    for (DirectoryPath& entry : directoryPaths) {
        if (entry.descriptor != -1) continue;
        std::memcpy(entry.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        entry.descriptor = fd;
        return true;
    }
    return false;
}

void forgetDirectory(int fd) {
    const std::lock_guard<std::mutex> lock(claimingPaths);
    for (DirectoryPath& entry : directoryPaths)
        if (entry.descriptor == fd) entry.descriptor = -1;
}

// name's path in the directory open as fd, into out (PATH_MAX bytes), with
// no allocation: the signal handler calls it. False with errno set.
bool pathIn(int fd, const char* name, char* out) {
    const char* directory = nullptr;
    for (const DirectoryPath& entry : directoryPaths)
        if (entry.descriptor == fd) directory = entry.path;
    if (directory == nullptr) {
        errno = EBADF;
        return false;
    }
    const std::size_t d = std::strlen(directory), n = std::strlen(name);
    const bool slash = d > 0 && directory[d - 1] != '/';
    if (d + (slash ? 1 : 0) + n + 1 > PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, directory, d);
    if (slash) out[d] = '/';
    std::memcpy(out + d + (slash ? 1 : 0), name, n + 1);
    return true;
}

int openIn(int directory, const char* name, int flags, mode_t mode = 0) {
    char path[PATH_MAX];
    return pathIn(directory, name, path) ? ::open(path, flags, mode) : -1;
}

int lstatIn(int directory, const char* name, struct stat* st) {
    char path[PATH_MAX];
    return pathIn(directory, name, path) ? ::lstat(path, st) : -1;
}

int unlinkIn(int directory, const char* name) {
    char path[PATH_MAX];
    return pathIn(directory, name, path) ? ::unlink(path) : -1;
}

int renameIn(int directory, const char* from, const char* to) {
    char fromPath[PATH_MAX], toPath[PATH_MAX];
    if (!pathIn(directory, from, fromPath) || !pathIn(directory, to, toPath)) return -1;
    return ::rename(fromPath, toPath);
}

// access() asks with the real user's rights, faccessat(AT_EACCESS) with the
// effective one's: the same for every program that is not set-user-ID.
int writableByUs(const char* path) { return ::access(path, W_OK); }

// F_DUPFD_CLOEXEC came with Linux 2.6.24.
int duplicateClosedOnExec(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD, 0);
    if (copy >= 0) ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    return copy;
}

// clock_gettime came with Linux 2.6; the wall clock is all the temporary's
// name needs of time.
void wallClock(std::uint64_t* seconds, std::uint64_t* fraction) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    *seconds = static_cast<std::uint64_t>(now.tv_sec);
    *fraction = static_cast<std::uint64_t>(now.tv_usec);
}
#else
bool rememberDirectory(int, const std::string&) { return true; }
void forgetDirectory(int) {}

int openIn(int directory, const char* name, int flags, mode_t mode = 0) {
    return ::openat(directory, name, flags, mode);
}

int lstatIn(int directory, const char* name, struct stat* st) {
    return ::fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW);
}

int unlinkIn(int directory, const char* name) { return ::unlinkat(directory, name, 0); }

int renameIn(int directory, const char* from, const char* to) { return ::renameat(directory, from, directory, to); }

int writableByUs(const char* path) { return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS); }

int duplicateClosedOnExec(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void wallClock(std::uint64_t* seconds, std::uint64_t* fraction) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    *seconds = static_cast<std::uint64_t>(now.tv_sec);
    *fraction = static_cast<std::uint64_t>(now.tv_nsec);
}
#endif

// ---------------------------------------------------------------------------
// Temporaries to remove when a signal ends the process. The handler may run
// at any moment, also while a slot is being filled, so a slot is claimed,
// filled and only then marked as holding a name; the handler reads the mark
// (a sig_atomic_t: the console's ARMv5 has no lock-free atomics) and nothing
// that could be half-written. Claiming takes a lock, which the handler never
// does, so that writers on several threads do not share a slot.

constexpr int kSignalSlots = 8;  // the renderer holds at most three at once
enum SlotState : int { SlotFree = 0, SlotFilling = 1, SlotHeld = 2 };

// A temporary is its directory's descriptor, which the replacement keeps
// open until the slot is free again, and its name in it: unlinkat is
// async-signal-safe, and no path has to fit.
struct SignalSlot {
    volatile std::sig_atomic_t state;
    int directory;
    char name[NAME_MAX + 1];
};

SignalSlot signalSlots[kSignalSlots];
std::mutex claimingSlots;

int holdForSignals(int directory, const std::string& name) {
    if (name.size() >= sizeof signalSlots[0].name) return -1;
    int slot = -1;
    {
        const std::lock_guard<std::mutex> lock(claimingSlots);
        for (int i = 0; i < kSignalSlots && slot < 0; ++i) {
            if (signalSlots[i].state != SlotFree) continue;
            signalSlots[i].state = SlotFilling;
            slot = i;
        }
    }
    if (slot < 0) return -1;  // no room: a signal then leaves this temporary for the next run to clear
    signalSlots[slot].directory = directory;
    std::memcpy(signalSlots[slot].name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is complete before it is marked
    signalSlots[slot].state = SlotHeld;
    return slot;
}

void releaseForSignals(int* slot) {
    if (*slot >= 0) signalSlots[*slot].state = SlotFree;
    *slot = -1;
}

extern "C" void removeTemporariesAndDie(int signal) {
    for (SignalSlot& slot : signalSlots)
        if (slot.state == SlotHeld) unlinkIn(slot.directory, slot.name);
    // Installed with SA_RESETHAND, so the default action is back already.
    // The signal stays blocked while the handler runs: raised again, it is
    // delivered as soon as it is unblocked, and ends the process by it.
    ::raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// ---------------------------------------------------------------------------
// Paths

std::string directoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inDirectory(const std::string& directory, const std::string& name) {
    if (directory == ".") return name;
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// The contents of the link at path, or an errno value.
int readLink(const std::string& path, std::string* contents) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            contents->assign(buffer.data(), static_cast<std::size_t>(n));
            return 0;
        }
        if (buffer.size() > PATH_MAX) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

// Links under /proc are not paths but the kernel's handles on open files (a
// descriptor's "/tmp/out.wav" or "pipe:[1234]"): what they name is written
// through the link itself, never replaced by name.
bool isProcessLink(const std::string& directory) {
#if defined(__linux__)
    constexpr long kProcSuperMagic = 0x9fa0;
    struct statfs fs;
    return ::statfs(directory.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
#else
    static_cast<void>(directory);
    return false;
#endif
}

// N when directory is our own /proc/self/fd and name is the number N.
int ownDescriptor(const std::string& directory, const std::string& name) {
    struct stat dir, self;
    if (::stat(directory.c_str(), &dir) != 0 || ::stat("/proc/self/fd", &self) != 0) return -1;
    if (dir.st_dev != self.st_dev || dir.st_ino != self.st_ino) return -1;
    if (name.empty() || name.size() > 9) return -1;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        n = 10 * n + (c - '0');
    }
    return n;
}

// The kernel's protected_symlinks rule: in a sticky directory anyone may
// write to (/tmp), a link is followed only when it is ours or the
// directory owner's. Otherwise another user could make us write wherever
// the link points.
bool mayFollow(const std::string& directory, const struct stat& link) {
    struct stat dir;
    if (::stat(directory.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

enum TargetKind { TargetNew, TargetRegular, TargetDirect };

struct Target {
    TargetKind kind = TargetNew;
    std::string path;  // the file to create or replace, or what to open directly
    struct stat info{};  // of the regular file
    int descriptor = -1;  // direct through /proc/self/fd/N: N
};

// Follows links from path to what is to be written. 0 or an errno value.
int resolve(const std::string& given, Target* out) {
    std::string path = given;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            // A new name (or the name a dangling link gives): created.
            if (nameOf(path).empty()) return EISDIR;
            out->kind = TargetNew;
            out->path = path;
            return 0;
        }
        if (S_ISREG(st.st_mode)) {
            out->kind = TargetRegular;
            out->path = path;
            out->info = st;
            return 0;
        }
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISLNK(st.st_mode)) {
            out->kind = TargetDirect;
            out->path = path;
            return 0;
        }
        if (links >= kMaxLinks) return ELOOP;
        const std::string directory = directoryOf(path);
        if (isProcessLink(directory)) {
            out->kind = TargetDirect;
            out->path = path;
            out->descriptor = ownDescriptor(directory, nameOf(path));
            return 0;
        }
        if (!mayFollow(directory, st)) return EACCES;
        std::string next;
        if (const int e = readLink(path, &next); e != 0) return e;
        if (next.empty()) return ENOENT;
        path = next[0] == '/' ? next : inDirectory(directory, next);
    }
}

// ---------------------------------------------------------------------------
// Temporary names

std::uint64_t nextRandom() {
    // Names only need to differ between writers (O_EXCL makes them unique);
    // the C library's rand() is left alone, since the arpeggiator uses it.
    // One counter under a lock rather than one per thread: the console's
    // C library (LinuxThreads on a 2.4 kernel) has no thread-local storage,
    // and every call still gets a value of its own.
    static std::mutex counting;
    static std::uint64_t counter = 0;
    std::uint64_t step;
    {
        const std::lock_guard<std::mutex> lock(counting);
        counter += 0x9E3779B97F4A7C15ull;
        step = counter;
    }
    std::uint64_t seconds, fraction;
    wallClock(&seconds, &fraction);
    std::uint64_t z = step ^ reinterpret_cast<std::uintptr_t>(&counter) ^ (fraction << 20) ^ seconds ^
                      (static_cast<std::uint64_t>(::getpid()) << 40);
    // splitmix64's finaliser
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string randomSuffix() {
    std::string s = kPartMark;
    std::uint64_t r = nextRandom();
    for (int i = 0; i < kRandomLength; ++i) {
        s += kNameCharacters[r % (sizeof kNameCharacters - 1)];
        r /= sizeof kNameCharacters - 1;
    }
    return s;
}

long nameLimitOf(int directory) {
    errno = 0;
    const long limit = ::fpathconf(directory, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

bool isOurTemporaryName(const char* name, const std::string& stem) {
    const std::size_t length = std::strlen(name);
    if (length != stem.size() + kSuffixLength) return false;
    if (std::memcmp(name, stem.data(), stem.size()) != 0) return false;
    if (std::memcmp(name + stem.size(), kPartMark, sizeof kPartMark - 1) != 0) return false;
    for (const char* p = name + stem.size() + sizeof kPartMark - 1; *p != '\0'; ++p)
        if (std::strchr(kNameCharacters, *p) == nullptr) return false;
    return true;
}

// Removes the temporaries of earlier writers of this target that died
// before they could (a SIGKILL, a crash, a power cut): files of our name
// pattern that are regular, ours, have one link and are held by nobody.
// Whatever does not fit all of that exactly is left alone.
void clearStaleTemporaries(int directory, const std::string& stem) {
    // A descriptor of its own for the listing: closedir closes it, and the
    // directory's own may be one that cannot be read (O_PATH). Names are
    // looked up in the directory's own, which is the same directory.
    const int listing = openIn(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const uid_t us = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOurTemporaryName(entry->d_name, stem)) continue;
        struct stat named;
        if (lstatIn(directory, entry->d_name, &named) != 0) continue;
        if (!S_ISREG(named.st_mode) || named.st_uid != us || named.st_nlink != 1) continue;
        const int fd = openIn(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened;
        // A live writer holds its temporary locked until it is renamed or removed.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat again;
            if (lstatIn(directory, entry->d_name, &again) == 0 && again.st_dev == named.st_dev &&
                again.st_ino == named.st_ino)
                unlinkIn(directory, entry->d_name);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates the temporary for target in its directory, locked. The descriptor
// (and the temporary's name in the directory), or -1 with errno set.
int createTemporary(int directory, const std::string& stem, unsigned mode, std::string* name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = stem + randomSuffix();
        const int fd = openIn(directory, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Between the creation and the lock another writer's clean-up may
        // have taken the file for a stale one and removed it: then again.
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        *name = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;  // a medium that takes nothing more
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The target's directory, to name the temporary in. Read access lets the
// replacement list it for stale temporaries and sync the rename; a
// directory we may only write and search (mode 0300) is still written, by a
// descriptor that only names things in it (O_PATH). -1 with errno set.
int openDirectoryFor(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
#if defined(O_PATH)
    return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return -1;
#endif
}

int openDirectory(const std::string& directory) {
    const int fd = openDirectoryFor(directory);
    if (fd >= 0 && !rememberDirectory(fd, directory)) {
        ::close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    return fd;
}

void closeDirectory(int fd) {
    forgetDirectory(fd);
    ::close(fd);
}

}  // namespace

std::string temporaryStem(const std::string& name, long nameMax) {
    const long room = nameMax - kSuffixLength;
    if (room <= 0) return {};
    if (name.size() <= static_cast<std::size_t>(room)) return name;
    std::size_t cut = static_cast<std::size_t>(room);
    // Back up over UTF-8 continuation bytes to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
    return name.substr(0, cut);
}

FileReplacement::~FileReplacement() { abandon(); }

int FileReplacement::begin(const std::string& path) {
    abandon();
    if (path.empty()) return ENOENT;
    Target t;
    if (const int e = resolve(path, &t); e != 0) return e;
    target_ = t.path;

    if (t.kind == TargetDirect) {
        if (t.descriptor >= 0) {
            // Our own descriptor (standard output, say): written as the
            // shell opened it, appending or not.
            const int flags = ::fcntl(t.descriptor, F_GETFL);
            if (flags < 0) return errno;
            if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
            fd_ = duplicateClosedOnExec(t.descriptor);
        } else {
            fd_ = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        }
        if (fd_ < 0) return errno;
        // Reached through another process's descriptor, a regular file is
        // written from the start, as opening it for writing would.
        struct stat st;
        if (t.descriptor < 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
            const int e = errno;
            closeAll();
            return e;
        }
        direct_ = true;
        return 0;
    }

    // Refused where opening for writing would be refused, although the
    // directory would let us rename over it; root may open it, so root may
    // replace it.
    if (t.kind == TargetRegular && writableByUs(t.path.c_str()) != 0) return errno;

    const std::string name = nameOf(t.path);
    directory_ = openDirectory(directoryOf(t.path));
    if (directory_ < 0) return errno;
    const std::string stem = temporaryStem(name, nameLimitOf(directory_));
    if (stem.empty()) {
        closeAll();
        return ENAMETOOLONG;
    }
    clearStaleTemporaries(directory_, stem);
    // A replaced file's contents stay private until the file has its old
    // mode back at the commit; a new one is created as any new file is, and
    // the umask (or the directory's default ACL) gives its mode.
    const unsigned mode = t.kind == TargetRegular ? 0600u : 0666u;
    // The ending signals wait while the temporary is made and held for them:
    // one that came in between would leave the new file behind.
    sigset_t ending, previous;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    fd_ = createTemporary(directory_, stem, mode, &temporaryName_);
    const int createError = errno;
    if (fd_ >= 0) signalSlot_ = holdForSignals(directory_, temporaryName_);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0) {
        temporaryName_.clear();
        closeAll();
        return createError;
    }
    targetName_ = name;
    temporary_ = inDirectory(directoryOf(t.path), temporaryName_);
    replacing_ = t.kind == TargetRegular;
    oldMode_ = static_cast<unsigned>(t.info.st_mode) & 07777u;
    oldUid_ = static_cast<unsigned>(t.info.st_uid);
    oldGid_ = static_cast<unsigned>(t.info.st_gid);
    return 0;
}

int FileReplacement::write(const void* data, std::size_t size) {
    if (fd_ < 0) return EBADF;
    if (stream_ != nullptr && std::fflush(stream_) != 0) return errno;
    return writeAll(fd_, static_cast<const char*>(data), size);
}

std::FILE* FileReplacement::stream() {
    if (stream_ != nullptr) return stream_;
    if (fd_ < 0) {
        errno = EBADF;
        return nullptr;
    }
    // On a duplicate, so that closing the stream leaves fd_ (and its lock)
    // to the commit.
    const int copy = duplicateClosedOnExec(fd_);
    if (copy < 0) return nullptr;
    stream_ = ::fdopen(copy, "wb");
    if (stream_ == nullptr) {
        const int e = errno;
        ::close(copy);
        errno = e;
    }
    return stream_;
}

int FileReplacement::commit() {
    if (fd_ < 0) return EBADF;
    int e = 0;
    if (stream_ != nullptr) {
        if (std::fflush(stream_) != 0) e = errno;
        if (std::fclose(stream_) != 0 && e == 0) e = errno;
        stream_ = nullptr;
    }
    if (direct_) {
        // A terminal or a pipe has nothing to make durable (fsync is not for
        // them); a regular file behind a descriptor has.
        struct stat st;
        if (e == 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_) != 0) e = errno;
        if (::close(fd_) != 0 && e == 0 && errno != EINTR) e = errno;
        fd_ = -1;
        direct_ = false;
        return e;
    }
    if (e == 0 && ::fsync(fd_) != 0) e = errno;
    if (e == 0 && replacing_) {
        // Keep the old owner and group where we may (root may; anyone may
        // keep a group they belong to); the set-id bits only with both.
        struct stat now;
        bool sameOwner = ::fstat(fd_, &now) == 0 && now.st_uid == oldUid_ && now.st_gid == oldGid_;
        if (!sameOwner) {
            if (::fchown(fd_, oldUid_, oldGid_) == 0) sameOwner = true;
            else static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), oldGid_));
        }
        if (::fchmod(fd_, static_cast<mode_t>(sameOwner ? oldMode_ : (oldMode_ & 0777u))) != 0) e = errno;
    }
    // Renamed while still open: the lock tells other writers' clean-up that
    // this file is alive until it has its final name.
    if (e == 0 && renameIn(directory_, temporaryName_.c_str(), targetName_.c_str()) != 0) e = errno;
    if (e != 0) {
        abandon();
        return e;
    }
    releaseForSignals(&signalSlot_);
    temporaryName_.clear();
    temporary_.clear();
    // Makes the rename durable. Best effort: some file systems cannot sync a
    // directory (nor can a descriptor opened only to name things in it), and
    // the new file is complete either way.
    ::fsync(directory_);
    closeAll();  // the data is on the medium already
    return 0;
}

void FileReplacement::abandon() {
    if (!temporaryName_.empty()) {
        unlinkIn(directory_, temporaryName_.c_str());
        temporaryName_.clear();
        temporary_.clear();
    }
    // Released before the directory is closed: the signal handler must never
    // see a descriptor that may already name something else.
    releaseForSignals(&signalSlot_);
    closeAll();
}

void FileReplacement::closeAll() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (directory_ >= 0) {
        closeDirectory(directory_);
        directory_ = -1;
    }
    targetName_.clear();
    direct_ = false;
    replacing_ = false;
}

int replaceFile(const std::string& path, const void* data, std::size_t size) {
    FileReplacement replacement;
    if (const int e = replacement.begin(path); e != 0) return e;
    if (const int e = replacement.write(data, size); e != 0) return e;
    return replacement.commit();
}

void removeTemporariesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current{};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction handler{};
        handler.sa_handler = removeTemporariesAndDie;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &handler, nullptr);
    }
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
