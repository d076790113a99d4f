// Replacing a file: what the target is decides how it is written (replaced
// beside, written through a link, written directly), what is refused and
// with which reason, the modes, the temporary's name, and the clean-up of
// temporaries after a kill and on a signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileReplacement.h"
#include "tests/support/FileInspection.h"
#include "tests/support/ProgramSpawn.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Unprivileged.h"

namespace {

using testsupport::directoryPart;
using testsupport::modeOf;
using testsupport::linkOf;
using testsupport::pathOfLength;
using testsupport::readTextFile;
using testsupport::temporariesIn;
using testsupport::Umask;

namespace fs = std::filesystem;
using platform::FileReplacement;
using platform::replaceFile;

class ReplaceDir : public testsupport::TempDirectory {
public:
    ReplaceDir() : TempDirectory("file-replacement-test-") {}
};

int put(const std::string& path, const std::string& text) { return replaceFile(path, text.data(), text.size()); }

std::string errorName(int e) { return e == 0 ? "success" : std::strerror(e); }

// Sets the umask for a scope.
// The names in dir that look like our temporaries ("NAME.partXXXXXX").
TEST(FileReplacement, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    const struct {
        mode_t umask;
        unsigned created;
    } news[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto& c : news) {
        SCOPED_TRACE("umask " + std::to_string(c.umask));
        ReplaceDir dir;
        Umask mask(c.umask);
        ASSERT_EQ(put(dir.file("new"), "data"), 0);
        EXPECT_EQ(modeOf(dir.file("new")), c.created);
        // Written through a stream the same.
        FileReplacement r;
        ASSERT_EQ(r.begin(dir.file("streamed")), 0);
        ASSERT_NE(r.stream(), nullptr);
        std::fputs("data", r.stream());
        ASSERT_EQ(r.commit(), 0);
        EXPECT_EQ(modeOf(dir.file("streamed")), c.created);
        EXPECT_EQ(dir.readText("streamed"), "data");
    }
    // The mode a file had, whatever the umask says now; 0444 is root's to
    // replace (see the write-protected cases).
    for (unsigned old : {0640u, 0604u, 0700u, 0600u, 0444u}) {
        SCOPED_TRACE("mode " + std::to_string(old));
        if (old == 0444u && ::geteuid() != 0) continue;
        ReplaceDir dir;
        dir.writeText("file", "old");
        ASSERT_EQ(::chmod(dir.file("file").c_str(), old), 0);
        Umask mask(077);
        ASSERT_EQ(put(dir.file("file"), "new"), 0);
        EXPECT_EQ(dir.readText("file"), "new");
        EXPECT_EQ(modeOf(dir.file("file")), old);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"file"});
    }
}

TEST(FileReplacement, RootKeepsTheOwnerAndGroupOfAFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
    if (!u.available) GTEST_SKIP() << u.whyNot;
    ReplaceDir dir;
    dir.writeText("file", "old");
    ASSERT_EQ(::chown(dir.file("file").c_str(), u.uid, u.gid), 0);
    ASSERT_EQ(put(dir.file("file"), "new"), 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("file").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, u.uid);
    EXPECT_EQ(st.st_gid, u.gid);
}

// A write-protected file in a directory we may write: opening it for writing
// is refused, so replacing it is too, for the unprivileged user; root may
// open it, so root may replace it.
TEST(FileReplacement, WriteProtectedFilesAreRefusedAsOpeningThemWouldBe) {
    const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
    if (!u.available) GTEST_SKIP() << u.whyNot;
    const struct {
        const char* name;
        unsigned mode;
        bool ours;  // the unprivileged user's own file, or root's (when we are root)
    } cases[] = {
        {"our file, 0444", 0444, true},
        {"our file, 0400", 0400, true},
        {"another user's file, 0644", 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.ours && !u.switches) continue;  // no other user's file to make
        ReplaceDir dir;
        ASSERT_TRUE(testsupport::giveToUnprivileged(dir.path()));
        dir.writeText("slot", "old");
        if (c.ours) {
            ASSERT_TRUE(testsupport::giveToUnprivileged(dir.file("slot")));
        }
        ASSERT_EQ(::chmod(dir.file("slot").c_str(), c.mode), 0);
        const std::string path = dir.file("slot");
        const int result = testsupport::runUnprivileged([&] { return put(path, "new"); });
        EXPECT_EQ(result, EACCES) << errorName(result);
        EXPECT_EQ(dir.readText("slot"), "old");
        EXPECT_EQ(modeOf(path), c.mode);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"slot"});
        if (::geteuid() == 0) {
            EXPECT_EQ(put(path, "root's"), 0);
            EXPECT_EQ(dir.readText("slot"), "root's");
            EXPECT_EQ(modeOf(path), c.mode);
        }
    }
}

TEST(FileReplacement, ADirectoryWeMayNotWriteKeepsItsFilesAndSaysSo) {
    const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
    if (!u.available) GTEST_SKIP() << u.whyNot;
    ReplaceDir dir;
    dir.writeText("slot", "old");
    ASSERT_TRUE(testsupport::giveToUnprivileged(dir.file("slot")));
    ASSERT_TRUE(testsupport::giveToUnprivileged(dir.path()));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const std::string slot = dir.file("slot"), fresh = dir.file("new");
    EXPECT_EQ(testsupport::runUnprivileged([&] { return put(slot, "new"); }), EACCES);
    EXPECT_EQ(testsupport::runUnprivileged([&] { return put(fresh, "new"); }), EACCES);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(dir.readText("slot"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"slot"});
}

// A directory we may write and search but not list (mode 0300) is written
// all the same: only the clearing of stale temporaries and the sync of the
// rename need to read it, and both are best effort.
TEST(FileReplacement, ADirectoryWeMayWriteButNotListIsWritten) {
    const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
    if (!u.available) GTEST_SKIP() << u.whyNot;
    ReplaceDir dir;
    dir.writeText("slot", "old");
    ASSERT_TRUE(testsupport::giveToUnprivileged(dir.file("slot")));
    ASSERT_TRUE(testsupport::giveToUnprivileged(dir.path()));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0300), 0);
    const std::string slot = dir.file("slot"), fresh = dir.file("new");
    EXPECT_EQ(errorName(testsupport::runUnprivileged([&] { return put(slot, "new"); })), errorName(0));
    EXPECT_EQ(errorName(testsupport::runUnprivileged([&] { return put(fresh, "fresh"); })), errorName(0));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(dir.readText("slot"), "new");
    EXPECT_EQ(dir.readText("new"), "fresh");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"new", "slot"}));
}

// A slot that is a link into a sound library: the library's file gets the
// new contents, in its own directory and with its own mode, and the link
// stays a link.
TEST(FileReplacement, LinksAreWrittenThroughAndKept) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name in slots/, what it holds
    } cases[] = {
        {"absolute link", {{"PRG00.QRB", "@/library/bass.QRB"}}},
        {"relative link", {{"PRG00.QRB", "../library/bass.QRB"}}},
        {"a link to a link", {{"PRG00.QRB", "PRG01.QRB"}, {"PRG01.QRB", "../library/bass.QRB"}}},
        {"a link to a link in the library", {{"PRG00.QRB", "../library/current"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceDir dir;
        fs::create_directory(dir.file("slots"));
        fs::create_directory(dir.file("library"));
        dir.writeText("library/bass.QRB", "old sound");
        ASSERT_EQ(::chmod(dir.file("library/bass.QRB").c_str(), 0640), 0);
        fs::create_symlink("bass.QRB", dir.file("library/current"));
        for (const auto& [name, to] : c.links) {
            const std::string target = to[0] == '@' ? dir.path() + to.substr(1) : to;
            fs::create_symlink(target, dir.file("slots/" + name));
        }
        ASSERT_EQ(put(dir.file("slots/PRG00.QRB"), "new sound"), 0);
        EXPECT_EQ(dir.readText("library/bass.QRB"), "new sound");
        EXPECT_EQ(modeOf(dir.file("library/bass.QRB")), 0640u);
        for (const auto& [name, to] : c.links) {
            const std::string target = to[0] == '@' ? dir.path() + to.substr(1) : to;
            EXPECT_EQ(linkOf(dir.file("slots/" + name)), target) << name;
        }
        EXPECT_EQ(linkOf(dir.file("library/current")), "bass.QRB");
        EXPECT_TRUE(temporariesIn(dir.file("slots")).empty());
        EXPECT_TRUE(temporariesIn(dir.file("library")).empty());
    }
}

// A dangling link creates the file it names, as opening it for writing
// would; the link stays.
TEST(FileReplacement, ADanglingLinkCreatesItsFile) {
    ReplaceDir dir;
    fs::create_directory(dir.file("library"));
    fs::create_symlink("library/lead.QRB", dir.file("PRG03.QRB"));
    Umask mask(022);
    ASSERT_EQ(put(dir.file("PRG03.QRB"), "lead"), 0);
    EXPECT_EQ(dir.readText("library/lead.QRB"), "lead");
    EXPECT_EQ(modeOf(dir.file("library/lead.QRB")), 0644u);
    EXPECT_EQ(linkOf(dir.file("PRG03.QRB")), "library/lead.QRB");
    // ... but not into a directory that is not there.
    fs::create_symlink("missing/pad.QRB", dir.file("PRG04.QRB"));
    EXPECT_EQ(put(dir.file("PRG04.QRB"), "pad"), ENOENT);
    EXPECT_EQ(linkOf(dir.file("PRG04.QRB")), "missing/pad.QRB");
}

TEST(FileReplacement, RefusalsGiveTheSystemsReasonAndChangeNothing) {
    ReplaceDir dir;
    dir.writeText("file", "x");
    fs::create_directory(dir.file("directory"));
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    fs::create_symlink("directory", dir.file("to-directory"));
    const std::vector<std::string> before = dir.names();
    const struct {
        const char* name;
        std::string path;
        int reason;
    } cases[] = {
        {"no such directory", dir.file("missing/out"), ENOENT},
        {"below a regular file", dir.file("file/out"), ENOTDIR},
        {"a directory", dir.file("directory"), EISDIR},
        {"a link to a directory", dir.file("to-directory"), EISDIR},
        {"links in a loop", dir.file("loop-a"), ELOOP},
        {"a name of 256 bytes", dir.file(std::string(256, 'n')), ENAMETOOLONG},
        {"an empty name", "", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int e = put(c.path, "new");
        EXPECT_EQ(e, c.reason) << errorName(e);
        EXPECT_EQ(dir.names(), before);
        EXPECT_TRUE(fs::is_empty(dir.file("directory")));
    }
}

// The kernel's protected_symlinks rule, whatever the machine's setting: in
// a sticky directory everyone may write, another user's link could send
// root's output anywhere, so it is not followed; our own link is.
TEST(FileReplacement, AnotherUsersLinkInASharedStickyDirectoryIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
    const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
    if (!u.available) GTEST_SKIP() << u.whyNot;
    ReplaceDir dir;
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    dir.writeText("precious", "keep");
    fs::create_symlink(dir.file("precious"), dir.file("shared/theirs"));
    ASSERT_EQ(::lchown(dir.file("shared/theirs").c_str(), u.uid, u.gid), 0);
    fs::create_symlink(dir.file("mine"), dir.file("shared/ours"));
    EXPECT_EQ(put(dir.file("shared/theirs"), "overwritten"), EACCES);
    EXPECT_EQ(dir.readText("precious"), "keep");
    EXPECT_EQ(put(dir.file("shared/ours"), "mine"), 0);
    EXPECT_EQ(dir.readText("mine"), "mine");
}

// What is not a regular file is written in place: renaming over it would
// put a regular file where the device or pipe was.
TEST(FileReplacement, DevicesAndPipesAreWrittenDirectly) {
    ReplaceDir dir;
    ASSERT_EQ(put("/dev/null", "nothing"), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    fs::create_symlink("/dev/null", dir.file("to-null"));
    ASSERT_EQ(put(dir.file("to-null"), "nothing"), 0);
    EXPECT_EQ(linkOf(dir.file("to-null")), "/dev/null");

    // A full medium: the reason comes back from the write.
    EXPECT_EQ(put("/dev/full", std::string(100000, 'x')), ENOSPC);
    FileReplacement full;
    ASSERT_EQ(full.begin("/dev/full"), 0);
    EXPECT_TRUE(full.direct());
    std::fputs("buffered", full.stream());
    EXPECT_EQ(full.commit(), ENOSPC) << "the stream's buffer fails when it is flushed";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::string heard;
    std::thread listener([&] {
        const int fd = ::open(dir.file("fifo").c_str(), O_RDONLY);
        char buffer[64];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) heard.append(buffer, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
    });
    const int e = put(dir.file("fifo"), "through the pipe");
    listener.join();
    EXPECT_EQ(e, 0) << errorName(e);
    EXPECT_EQ(heard, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "to-null"}));
}

// Standard output named as a file (/dev/stdout, a link to /proc/self/fd/1)
// is the descriptor as the shell opened it: written, never renamed over,
// also when it is a regular file. Each case runs in a child whose standard
// output is redirected as a shell would. /dev/stdout itself is reached
// through a link in the test's directory: were the replacement ever to
// rename over what it was given again, as root, it would replace that link
// and not the machine's /dev/stdout.
TEST(FileReplacement, StandardOutputIsWrittenAsTheShellOpenedIt) {
    const struct {
        const char* name;
        const char* path;
        int flags;  // how the "shell" opened out.txt
        const char* before;
        const char* after;
    } cases[] = {
        {"/dev/stdout, > out.txt", "stdout", O_TRUNC, "", "written"},
        {"/dev/stdout, >> out.txt", "stdout", O_APPEND, "kept ", "kept written"},
        {"/dev/fd/1, > out.txt", "/dev/fd/1", O_TRUNC, "", "written"},
        {"/proc/self/fd/1, >> out.txt", "/proc/self/fd/1", O_APPEND, "kept ", "kept written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceDir dir;
        fs::create_symlink("/dev/stdout", dir.file("stdout"));
        const std::string path = c.path[0] == '/' ? std::string(c.path) : dir.file(c.path);
        dir.writeText("out.txt", c.before);
        struct stat before;
        ASSERT_EQ(::stat(dir.file("out.txt").c_str(), &before), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open(dir.file("out.txt").c_str(), O_WRONLY | c.flags);
            if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(100);
            ::_exit(put(path, "written"));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << errorName(WEXITSTATUS(status));
        EXPECT_EQ(dir.readText("out.txt"), c.after);
        struct stat after;
        ASSERT_EQ(::stat(dir.file("out.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not one renamed over it";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.txt", "stdout"}));
        EXPECT_EQ(linkOf(dir.file("stdout")), "/dev/stdout");
    }

    // Standard output a pipe.
    ReplaceDir dir;
    fs::create_symlink("/dev/stdout", dir.file("stdout"));
    const std::string path = dir.file("stdout");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::dup2(pipeFds[1], 1) < 0) ::_exit(100);
        ::_exit(put(path, "piped"));
    }
    ::close(pipeFds[1]);
    std::string heard;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) heard.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(heard, "piped");
}

TEST(FileReplacement, TheTemporarysNameFitsTheLimitOnNames) {
    using platform::temporaryStem;
    const std::string e9 = "\xC3\xA9";  // é, two bytes in UTF-8
    const struct {
        std::string name;
        long limit;
        std::string stem;
    } cases[] = {
        {"out.wav", 255, "out.wav"},
        {std::string(244, 'a'), 255, std::string(244, 'a')},
        {std::string(250, 'a'), 255, std::string(244, 'a')},
        {std::string(255, 'a'), 255, std::string(244, 'a')},
        {std::string(243, 'a') + e9, 255, std::string(243, 'a')},  // é is not cut in two
        {std::string(242, 'a') + e9 + "b", 255, std::string(242, 'a') + e9},
        {"PRG00.QRB", 14, "PRG"},
        {"PRG00.QRB", 11, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, limit " + std::to_string(c.limit));
        EXPECT_EQ(temporaryStem(c.name, c.limit), c.stem);
    }

    // Names up to the limit are written, and leave nothing else behind.
    for (std::size_t length : {244u, 245u, 250u, 255u}) {
        SCOPED_TRACE(length);
        ReplaceDir dir;
        const std::string name = std::string(length - 4, 'x') + ".wav";
        ASSERT_EQ(put(dir.file(name), "long"), 0);
        ASSERT_EQ(put(dir.file(name), "longer"), 0);
        EXPECT_EQ(dir.readText(name), "longer");
        EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    }
}

// A path as long as the system takes (PATH_MAX counts the ending zero) is
// written, replaced, written through a link and abandoned like any other:
// the temporary's suffix lengthens the file name only, never the path. One
// byte more is the system's refusal, and nothing is made. Built for Linux
// 2.4 (no *at calls) the temporary is named by its whole path, so there the
// target's must leave room for the suffix.
#if SYNTH_LINUX_2_4
constexpr std::size_t kLongestPath = PATH_MAX - 1 - std::string_view(".part123456").size();
#else
constexpr std::size_t kLongestPath = PATH_MAX - 1;
#endif
constexpr std::size_t kDeepPath = std::min<std::size_t>(4090, kLongestPath);

TEST(FileReplacement, PathsUpToTheLimitOnPathsAreWritten) {
    const struct {
        std::size_t length;
        int reason;
    } cases[] = {{kDeepPath, 0}, {kLongestPath, 0}, {kLongestPath + 1, ENAMETOOLONG}, {PATH_MAX, ENAMETOOLONG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes");
        ReplaceDir dir;
        const std::string path = pathOfLength(dir.path(), c.length, ".wav");
        ASSERT_EQ(path.size(), c.length);
        const std::string deep = directoryPart(path);
        const int e = put(path, "first");
        EXPECT_EQ(e, c.reason) << errorName(e);
        if (c.reason != 0) {
            EXPECT_TRUE(fs::is_empty(deep));
            continue;
        }
        ASSERT_EQ(put(path, "second"), 0);
        EXPECT_EQ(readTextFile(path), "second");

        fs::create_symlink(path, dir.file("link"));
        ASSERT_EQ(put(dir.file("link"), "through a link"), 0);
        EXPECT_EQ(readTextFile(path), "through a link");
        EXPECT_EQ(linkOf(dir.file("link")), path);

        {
            FileReplacement r;
            ASSERT_EQ(r.begin(path), 0);
            ASSERT_NE(r.stream(), nullptr);
            std::fputs("abandoned", r.stream());
            EXPECT_EQ(temporariesIn(deep).size(), 1u);
        }
        EXPECT_EQ(readTextFile(path), "through a link");
        EXPECT_EQ(temporariesIn(deep), std::vector<std::string>{});
    }
}

// A writer that was killed leaves its temporary; the next replacement of the
// same target removes it, and only what is certainly such a leftover.
TEST(FileReplacement, TheNextReplacementClearsWhatAKilledWriterLeft) {
    const struct {
        std::size_t name;
        std::size_t path;  // 0: the name in the test's directory
    } cases[] = {{7, 0}, {250, 0}, {100, kDeepPath}};
    for (const auto& c : cases) {
        SCOPED_TRACE("name " + std::to_string(c.name) + ", path " + std::to_string(c.path));
        ReplaceDir test;
        const std::string ending = std::string(c.name - 4, 'o') + ".wav";
        const std::string path = c.path == 0 ? test.file(ending) : pathOfLength(test.path(), c.path, ending);
        ASSERT_FALSE(path.empty());
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string directory = directoryPart(path);
        ASSERT_EQ(put(path, "old"), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FileReplacement r;
            if (r.begin(path) != 0 || r.write("half", 4) != 0) ::_exit(1);
            ::raise(SIGKILL);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(temporariesIn(directory).size(), 1u) << "the killed writer's temporary";
        EXPECT_EQ(readTextFile(path), "old");
        ASSERT_EQ(put(path, "new"), 0);
        EXPECT_EQ(readTextFile(path), "new");
        EXPECT_EQ(testsupport::namesIn(directory), std::vector<std::string>{name});
    }
}

TEST(FileReplacement, OnlyExactLeftoversOfOursAreCleared) {
    ReplaceDir dir;
    dir.writeText("out.wav", "old");
    // Each of these is close to a leftover of ours but not one.
    dir.writeText("out.wav.partAbC12", "five characters");
    dir.writeText("out.wav.partAbC1234", "seven characters");
    dir.writeText("out.wav.partAb-123", "not a letter or digit");
    dir.writeText("other.wav.partAbC123", "another target's");
    dir.writeText("xout.wav.partAbC123", "another target's");
    dir.writeText("out.wav.AbC123", "not ours");
    fs::create_directory(dir.file("out.wav.partDir123"));
    dir.writeText("elsewhere", "a link's file");
    fs::create_symlink("elsewhere", dir.file("out.wav.partLnk123"));
    dir.writeText("out.wav.partTwo123", "two links");
    fs::create_hard_link(dir.file("out.wav.partTwo123"), dir.file("second-link"));
    std::vector<std::string> kept = dir.names();
    if (::geteuid() == 0) {
        const testsupport::UnprivilegedUser u = testsupport::unprivilegedUser();
        if (u.available) {
            dir.writeText("out.wav.partNob123", "another user's");
            ASSERT_EQ(::chown(dir.file("out.wav.partNob123").c_str(), u.uid, u.gid), 0);
            kept = dir.names();
        }
    }
    // A leftover of ours that a live writer holds (another process, between
    // its begin and its commit).
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FileReplacement r;
        if (r.begin(dir.file("out.wav")) != 0 || r.write("live", 4) != 0) ::_exit(1);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        ::_exit(r.commit() == 0 ? 0 : 3);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::vector<std::string> live = temporariesIn(dir.path());
    // A real leftover beside them all: the only thing that goes.
    dir.writeText("out.wav.partOld123", "left by a killed run");
    ASSERT_EQ(::chmod(dir.file("out.wav.partOld123").c_str(), 0600), 0);

    ASSERT_EQ(put(dir.file("out.wav"), "new"), 0);
    EXPECT_EQ(dir.readText("out.wav"), "new");
    EXPECT_FALSE(dir.exists("out.wav.partOld123"));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir.file(name)))) << name;
    int held = 0;
    for (const std::string& name : live)
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) held += dir.exists(name) ? 1 : 0;
    EXPECT_EQ(held, 1) << "the live writer's temporary is still there";

    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the live writer commits after all";
    EXPECT_EQ(dir.readText("out.wav"), "live");
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(FileReplacement, AnAbandonedOrFailedReplacementLeavesTheOldFile) {
    ReplaceDir dir;
    dir.writeText("file", "old");
    {
        FileReplacement r;
        ASSERT_EQ(r.begin(dir.file("file")), 0);
        ASSERT_EQ(r.write("new", 3), 0);
        EXPECT_EQ(temporariesIn(dir.path()).size(), 1u);
    }  // destroyed without a commit
    EXPECT_EQ(dir.readText("file"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"file"});

    // A file-size limit stops the write part way, as a full medium does.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int e = put(dir.file("file"), std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(e, EFBIG) << errorName(e);
    EXPECT_EQ(dir.readText("file"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"file"});
}

// A child that installs the handlers, starts a replacement and waits to be
// signalled: the temporary goes, the old file stays, and the child ends by
// the signal it got. An ignored signal stays ignored.
TEST(FileReplacement, ASignalRemovesTheTemporariesAndEndsTheProcessByIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ReplaceDir dir;
        dir.writeText("out.wav", "old");
        dir.writeText("PRG00.QRB", "old slot");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            platform::removeTemporariesOnSignals();
            FileReplacement out, slot;
            if (out.begin(dir.file("out.wav")) != 0 || slot.begin(dir.file("PRG00.QRB")) != 0) ::_exit(1);
            for (;;) ::pause();
        }
        ASSERT_TRUE(testsupport::eventually([&] { return temporariesIn(dir.path()).size() == 2; }));
        ASSERT_EQ(::kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PRG00.QRB", "out.wav"}));
        EXPECT_EQ(dir.readText("out.wav"), "old");
    }

    // Temporaries deep below, at the limit on paths: removed by their
    // directory and name, whatever the working directory is by then.
    ReplaceDir deep;
    const std::string out = pathOfLength(deep.path(), kDeepPath, ".wav");
    const std::string below = directoryPart(out);
    const std::string slot = below + "/" + std::string(kLongestPath - below.size() - 1 - 4, 's') + ".QRB";
    const pid_t deepPid = ::fork();
    ASSERT_GE(deepPid, 0);
    if (deepPid == 0) {
        platform::removeTemporariesOnSignals();
        FileReplacement a, b;
        if (a.begin(out) != 0 || b.begin(slot) != 0 || ::chdir("/") != 0) ::_exit(1);
        for (;;) ::pause();
    }
    ASSERT_TRUE(testsupport::eventually([&] { return temporariesIn(below).size() == 2; }));
    ASSERT_EQ(::kill(deepPid, SIGTERM), 0);
    int deepStatus = 0;
    ASSERT_EQ(::waitpid(deepPid, &deepStatus, 0), deepPid);
    EXPECT_TRUE(WIFSIGNALED(deepStatus) && WTERMSIG(deepStatus) == SIGTERM) << "status " << deepStatus;
    EXPECT_TRUE(fs::is_empty(below));

    // The child raises the ignored signal itself, which it would not live
    // through if the handler had been installed for it, and then says so.
    ReplaceDir dir;
    int alive[2];
    ASSERT_EQ(::pipe(alive), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(alive[0]);
        std::signal(SIGINT, SIG_IGN);  // as for a job started in the background
        platform::removeTemporariesOnSignals();
        FileReplacement out;
        if (out.begin(dir.file("out.wav")) != 0) ::_exit(1);
        ::raise(SIGINT);
        const char c = 'a';
        if (::write(alive[1], &c, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(alive[1]);
    char c = 0;
    EXPECT_EQ(::read(alive[0], &c, 1), 1) << "SIGINT stays ignored";
    ::close(alive[0]);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
