"""python3 -m vorek [-d] IN OUT: the two programs' command line.

Compresses IN to OUT (with -d: decompresses), with the programs' messages,
banners and exit statuses, and their care for the output: it is created
with the input's permission bits, never truncated when it is the input, and
removed again when the run fails or is ended by a signal.
"""
import os
import signal
import stat
import sys

from ._error import VorekError
from ._vorek import Compressor, Decompressor

# Exit statuses and messages, as the programs have them.
SUCCESS = 7
USAGE = 3
IO_ERROR = 4
# Where each failure of the library is reported and with which status; the
# model's own faults go to standard output.
RESULT_REPORTS = {
    -1: (False, 6),    # the stream could not mark where it ends
    -2: (True, 8),     # an increment would break the weight order
    -3: (True, 1),     # a first occurrence ended in the wrong shape
    -4: (True, 9),     # the child-order walk ran away
    -5: (True, 10),    # the diagnostics met a broken parent link
    -6: (False, 5),    # the tree walk met an absent node
}
FAILED_CHECK = (False, 255)  # a failed internal check, or a misuse that is one

USAGE_LINE = "Usage: %s inputfile outputfile\n"
CANNOT_OPEN_INPUT = "Cannot open input file.\n"
SAME_FILE = "Input and output are the same file.\n"
CANNOT_OPEN_OUTPUT = "Cannot open output file.\n"
CANNOT_READ = "Cannot read input file.\n"
CANNOT_WRITE = "Cannot write output file.\n"
OUT_OF_MEMORY = "Not enough memory.\n"
COMPRESS_BANNER = " program vorek.exe version 20000110\n"  # followed by an empty line
DECOMPRESS_BANNER = " program vorex.exe version 20000110"

BLOCK = 256 * 1024
FATAL_SIGNALS = [getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT")
                 if hasattr(signal, name)]


class _Exit(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


class _Output:
    """The output file, guarded from its creation until it is complete: a
    failure or a fatal signal discards it, truncating the open file and
    removing its name while that name still names it."""

    def __init__(self, path, fd):
        self.path = path
        self.fd = fd
        st = os.fstat(fd)
        self.regular = stat.S_ISREG(st.st_mode)
        self.identity = (st.st_dev, st.st_ino)
        self.guarded = True

    def write(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.fd, view):]

    def close(self):
        fd, self.fd = self.fd, -1
        os.close(fd)
        self.guarded = False

    def discard(self):
        if not self.guarded:
            return
        self.guarded = False
        if self.regular:
            try:
                os.ftruncate(self.fd, 0)
            except OSError:
                pass
            try:
                st = os.lstat(self.path)
                if stat.S_ISREG(st.st_mode) and (st.st_dev, st.st_ino) == self.identity:
                    os.unlink(self.path)
            except OSError:
                pass
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


def _write(stream, text):
    """Writes a message whole; a stream closed when the run started (None)
    or one that fails takes nothing, and the run goes on as it would."""
    if stream is None:
        return
    try:
        stream.write(text)
        stream.flush()
    except (OSError, ValueError):
        pass


def _err(text):
    _write(sys.stderr, text)


def _open_closed_standard_descriptors():
    """Puts /dev/null on any of descriptors 0, 1 and 2 that is closed, so
    that neither the input nor the output becomes one of them and messages
    cannot land in the output."""
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            got = os.open(os.devnull, os.O_RDWR)
            if got != fd:  # cannot happen: the lower ones are open
                os.close(got)


def _usage_failure(text, prog):
    if text:
        _err(text)
    _err(USAGE_LINE % prog)
    raise _Exit(USAGE)


def _open_files(args, prog):
    if len(args) != 2:
        _usage_failure(None, prog)
    in_path, out_path = args
    try:
        infile = open(in_path, "rb", buffering=0)
    except IsADirectoryError:
        # The programs open a directory and fail its first read, before the
        # output is touched.
        _err(CANNOT_READ)
        raise _Exit(IO_ERROR)
    except OSError:
        _usage_failure(CANNOT_OPEN_INPUT, prog)
    try:
        in_st = os.fstat(infile.fileno())
        mode = stat.S_IMODE(in_st.st_mode) & 0o777
    except OSError:
        in_st, mode = None, 0o600
    try:
        out_st = os.stat(out_path)
        if in_st is not None and (out_st.st_dev, out_st.st_ino) == (in_st.st_dev, in_st.st_ino):
            infile.close()
            _usage_failure(SAME_FILE, prog)
    except OSError:
        pass
    try:
        fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | getattr(os, "O_BINARY", 0), mode)
    except OSError:
        infile.close()
        _usage_failure(CANNOT_OPEN_OUTPUT, prog)
    return infile, _Output(out_path, fd)


def _same_as_stdout(fd):
    try:
        a, b = os.fstat(fd), os.fstat(1)
    except OSError:
        return False
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def _fail(output, text, status, on_stdout=False):
    output.discard()
    _write(sys.stdout if on_stdout else sys.stderr, text)
    raise _Exit(status)


def _code(infile, output, coder, finish):
    def put(data):
        try:
            output.write(data)
        except OSError:
            _fail(output, CANNOT_WRITE, IO_ERROR)

    while True:
        try:
            block = infile.read(BLOCK)
        except OSError:
            _fail(output, CANNOT_READ, IO_ERROR)
        if not block:
            break
        put(coder(block))
    put(finish())


def run(args, decompressing, prog):
    """One run of the command; returns its exit status."""
    output = None

    def on_signal(signum, frame):
        if output is not None:
            output.discard()
        signal.signal(signum, signal.SIG_DFL)
        os.kill(os.getpid(), signum)

    try:
        _open_closed_standard_descriptors()
        for signum in FATAL_SIGNALS:
            # A signal ignored when the run started stays ignored.
            if signal.getsignal(signum) != signal.SIG_IGN:
                signal.signal(signum, on_signal)
        infile, output = _open_files(args, prog)
        banner = not _same_as_stdout(output.fd)
        try:
            if decompressing:
                d = Decompressor()
                _code(infile, output, d.decompress, d.flush)
            else:
                c = Compressor()
                _code(infile, output, c.compress, c.flush)
        except VorekError as error:
            on_stdout, status = RESULT_REPORTS.get(error.code, FAILED_CHECK)
            _fail(output, error.message + "\n", status, on_stdout)
        except MemoryError:
            _fail(output, OUT_OF_MEMORY, IO_ERROR)
        infile.close()
        try:
            output.close()
        except OSError:
            _fail(output, CANNOT_WRITE, IO_ERROR)
        if banner:
            # The output is complete: a banner that cannot be written leaves
            # the success as it is.
            _write(sys.stdout, (DECOMPRESS_BANNER if decompressing else COMPRESS_BANNER) + "\n")
        return SUCCESS
    except _Exit as done:
        return done.status


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    decompressing = bool(argv) and argv[0] == "-d"
    prog = os.path.basename(sys.executable or "python3") + " -m vorek" + (" -d" if decompressing else "")
    status = run(argv[1:] if decompressing else argv, decompressing, prog)
    if sys.stdout is not None:
        try:
            sys.stdout.flush()
        except (OSError, ValueError):
            # What could not be written is dropped, so that the exit does
            # not fail on it a second time.
            sys.stdout = None
    return status
