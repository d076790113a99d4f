// Two system calls that emscripten 3.1.6 (Debian's) answers wrongly for the
// tools run under node with NODERAWFS, replaced here; cmake/SynthWeb.cmake
// links this into every program of the browser build. Apart from what is
// said below, each answers as emscripten's own does.
//
// fcntl(F_DUPFD): emscripten makes the copy by opening the descriptor's path
// again with the descriptor's own flags. For a file created with O_CREAT |
// O_EXCL, as platform/FileReplacement.cpp creates its temporaries before it
// opens a stream on a copy, that second open fails with EEXIST, so no file
// could be written. Under NODERAWFS it would moreover take the lowest number
// the caller allows (0) for the number itself and replace standard input.
// Here the path is opened again without O_CREAT, O_EXCL and O_TRUNC, at the
// lowest free number from the caller's bound up. Unlike a real copy it has a
// file position of its own, starting at 0: enough for FileReplacement, which
// makes the copy of a file it has just created and then writes through the
// copy alone.
//
// fd_fdstat_get, which isatty() asks: emscripten takes standard input,
// output and error for terminals whatever they are, so the renderer would
// print its progress into a file that standard error was sent to. Here they
// are terminals when node's own descriptors are.
var synthSystemCalls = {
  __syscall_fcntl64__deps: ['$setErrNo', '$SYSCALLS', '$FS'],
  __syscall_fcntl64: function(fd, cmd, varargs) {
    // What emscripten wraps around each system call of its own: the variadic
    // arguments, and a failure of its file system returned as -errno.
    SYSCALLS.varargs = varargs;
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      switch (cmd) {
        case {{{ cDefine('F_DUPFD') }}}:
        case 1030: {  // F_DUPFD_CLOEXEC, which emscripten's tables lack
          var lowest = SYSCALLS.get();
          if (lowest < 0) return -{{{ cDefine('EINVAL') }}};
          var flags = stream.flags & ~({{{ cDefine('O_CREAT') }}} | {{{ cDefine('O_EXCL') }}} | {{{ cDefine('O_TRUNC') }}});
          return FS.open(stream.path, flags, 0, FS.nextfd(lowest)).fd;
        }
        case {{{ cDefine('F_GETFD') }}}:
        case {{{ cDefine('F_SETFD') }}}:
          return 0;  // FD_CLOEXEC means nothing to a single process.
        case {{{ cDefine('F_GETFL') }}}:
          return stream.flags;
        case {{{ cDefine('F_SETFL') }}}:
          stream.flags |= SYSCALLS.get();
          return 0;
        case {{{ cDefine('F_GETLK') }}}: {
          var lock = SYSCALLS.get();
          {{{ makeSetValue('lock', C_STRUCTS.flock.l_type, cDefine('F_UNLCK'), 'i16') }}};  // never locked
          return 0;
        }
        case {{{ cDefine('F_SETLK') }}}:
        case {{{ cDefine('F_SETLKW') }}}:
          return 0;  // every lock is granted
        case {{{ cDefine('F_GETOWN') }}}:
          // musl takes what F_GETOWN returns for an owner, never for an error.
          setErrNo({{{ cDefine('EINVAL') }}});
          return -1;
        default:
          return -{{{ cDefine('EINVAL') }}};
      }
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  fd_fdstat_get__deps: ['$SYSCALLS', '$FS'],
  fd_fdstat_get__sig: 'iii',
  fd_fdstat_get: function(fd, pbuf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var terminal = stream.tty && (stream.nfd === undefined || require('tty').isatty(stream.nfd));
      var type = terminal ? {{{ cDefine('__WASI_FILETYPE_CHARACTER_DEVICE') }}} :
                 stream.mode !== undefined && FS.isDir(stream.mode) ? {{{ cDefine('__WASI_FILETYPE_DIRECTORY') }}} :
                 stream.mode !== undefined && FS.isLink(stream.mode) ? {{{ cDefine('__WASI_FILETYPE_SYMBOLIC_LINK') }}} :
                 {{{ cDefine('__WASI_FILETYPE_REGULAR_FILE') }}};
      {{{ makeSetValue('pbuf', C_STRUCTS.__wasi_fdstat_t.fs_filetype, 'type', 'i8') }}};
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;  // WASI calls return the error itself, not its negation
    }
  },
};

mergeInto(LibraryManager.library, synthSystemCalls);
