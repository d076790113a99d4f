// Replacing a file the user named so that it is either the complete new file
// or the old one, never something in between. Every writer of the project
// goes through here: program slots and the librarian's outputs, the
// renderer's audio and the PNG snapshots.
//
// The bytes go to a temporary file in the target's own directory, which is
// flushed to the medium and then renamed over the target. What the target is
// decides how:
//
// - A regular file, or a name that does not exist yet: replaced as above.
//   A replaced file keeps its mode (and its owner and group where we may set
//   them); a new one gets 0666 less the umask, as any newly created file.
// - A write-protected file is refused with EACCES, as opening it for writing
//   would be, although the directory would let us rename over it. Root, who
//   may open it, may replace it.
// - A symbolic link is written through: the file it leads to is replaced in
//   that file's directory and the link stays as it was. A dangling link
//   creates the file it names, as opening it would. Links are followed as the
//   kernel's protected_symlinks rule does: not where another user's link lies
//   in a sticky, world-writable directory such as /tmp (EACCES).
// - Anything else (a terminal, a pipe, a device, or standard output named as
//   /dev/stdout or /dev/fd/N) is written to directly and never renamed over.
//   Our own descriptors under /proc/self/fd are taken as they are, so
//   `-o /dev/stdout >> log` appends as the shell asked.
// - A directory is refused with EISDIR.
//
// The temporary's name is the target's name, cut to fit the file system's
// limit on names, then ".part" and six random letters or digits; it is held
// locked (flock) while it is written. It is made, renamed and removed
// relative to the directory, so any path that names the target can be
// written, up to PATH_MAX, whatever the temporary's suffix adds. A run killed before it could clean up
// (SIGKILL, a crash) leaves such a file behind; the next replacement of the
// same target removes the ones it finds there that are regular files of ours
// with one link and that no running writer holds locked.
//
// Failures are errno values (0 is success), for the caller's message
// (std::strerror). A failure leaves the target as it was and no temporary.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();  // abandons what was not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts writing path: resolves links, refuses what cannot be written,
    // clears stale temporaries and creates the temporary file (or opens the
    // target itself, when it is written directly). 0 or an errno value.
    int begin(const std::string& path);

    // Appends bytes, all of them. 0 or an errno value.
    int write(const void* data, std::size_t size);

    // A buffered stream for the writes instead, owned by this object: commit
    // flushes and closes it. Null (with errno set) when it cannot be made.
    std::FILE* stream();

    // Makes the new contents the target's: flushes, syncs, renames. 0 or an
    // errno value; after a failure everything is abandoned.
    int commit();

    // Removes the temporary file; the target stays as it was.
    void abandon();

    bool active() const { return fd_ >= 0; }
    // True when the target is written in place (a device, a pipe, standard
    // output): a failure part way then leaves what was written so far.
    bool direct() const { return direct_; }
    // The file that gets replaced, after links (empty before begin).
    const std::string& target() const { return target_; }
    // The temporary file's path, for messages (empty when writing directly).
    const std::string& temporary() const { return temporary_; }

private:
    void closeAll();

    int fd_ = -1;
    std::FILE* stream_ = nullptr;  // on a duplicate of fd_
    bool direct_ = false;
    bool replacing_ = false;  // a regular file was there: keep its mode and owner
    unsigned oldMode_ = 0;
    unsigned oldUid_ = 0;
    unsigned oldGid_ = 0;
    int signalSlot_ = -1;  // where the temporary is registered for removal on a signal
    int directory_ = -1;  // the target's directory: the temporary is named in it
    std::string target_;
    std::string targetName_;  // the target's name in directory_
    std::string temporary_;
    std::string temporaryName_;  // the temporary's name in directory_
};

// Replaces path with size bytes in one go. 0 or an errno value.
int replaceFile(const std::string& path, const void* data, std::size_t size);

// The name our temporaries for a target named `name` start with, in a
// directory whose names may be nameMax bytes long: the name itself, or as
// much of it as leaves room for ".part" and six characters (never cutting a
// UTF-8 character in two).
std::string temporaryStem(const std::string& name, long nameMax);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
// temporaries of every unfinished replacement and then end the process with
// the same signal, by its default action, so that the exit status still says
// which signal ended it. Signals the process ignores stay ignored (a program
// started in the background with nohup, say). Call it once, early in main.
void removeTemporariesOnSignals();

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f)
// fails with EFBIG like any other failed write: the writer then says "File
// too large", removes its temporary and ends with its own status, where the
// signal's default action would end the process on the spot and leave the
// temporary behind. Call it once, early in main.
void ignoreFileSizeSignal();

}  // namespace platform
