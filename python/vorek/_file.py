"""vorek.open and VorekFile: a stream as a file object, in the shape of
bz2.open and bz2.BZ2File."""
import builtins
import io
import os

from ._error import VorekError
from ._vorek import Compressor, Decompressor

# Compressed bytes read from the underlying file at a time.
_READ_CHUNK = 32 * 1024
_BUFFER_SIZE = 64 * 1024

_MODE_CLOSED, _MODE_READ, _MODE_WRITE = 0, 1, 2


class _StreamReader(io.RawIOBase):
    """The decoded bytes of one stream, read from a binary file object.

    The stream's end is its file's end: the decoder is flushed when the file
    has no more bytes.  Seeking backwards starts over from where the stream
    began, so it needs a seekable file.
    """

    def __init__(self, fp):
        self._fp = fp
        self._start = fp.tell() if _seekable(fp) else 0
        self._reset()
        self._size = -1  # the decoded length, once known

    def _reset(self):
        self._decompressor = Decompressor()
        self._rest = b""  # flush()'s bytes beyond what a read asked for
        self._ended = False
        self._pos = 0

    def readable(self):
        return True

    def seekable(self):
        return _seekable(self._fp)

    def readinto(self, b):
        with memoryview(b) as view, view.cast("B") as byte_view:
            data = self.read(len(byte_view))
            byte_view[: len(data)] = data
        return len(data)

    def read(self, size=-1):
        if size < 0:
            return self.readall()
        if size == 0:
            return b""
        if self._rest:
            data, self._rest = self._rest[:size], self._rest[size:]
        elif self._ended:
            data = b""
        else:
            while True:
                if self._decompressor.needs_input:
                    raw = self._fp.read(_READ_CHUNK)
                    if not raw:
                        rest = self._decompressor.flush()
                        self._ended = True
                        data, self._rest = rest[:size], rest[size:]
                        break
                else:
                    raw = b""
                data = self._decompressor.decompress(raw, size)
                if data:
                    break
        self._pos += len(data)
        if not data:
            self._size = self._pos
        return data

    def readall(self):
        chunks = []
        while True:
            data = self.read(1 << 30)
            if not data:
                return b"".join(chunks)
            chunks.append(data)

    def seek(self, offset, whence=io.SEEK_SET):
        if whence == io.SEEK_CUR:
            offset += self._pos
        elif whence == io.SEEK_END:
            if self._size < 0:
                while self.read(_BUFFER_SIZE):
                    pass
            offset += self._size
        elif whence != io.SEEK_SET:
            raise ValueError(f"Invalid value for whence: {whence}")
        if offset < self._pos:
            self._fp.seek(self._start)
            self._reset()
        offset -= self._pos
        while offset > 0:
            data = self.read(min(_BUFFER_SIZE, offset))
            if not data:
                break
            offset -= len(data)
        return self._pos

    def tell(self):
        return self._pos


def _seekable(fp):
    try:
        return fp.seekable()
    except AttributeError:
        return False


def _size_limit(size):
    """readline's and readlines' size as an int, from anything with __index__."""
    if isinstance(size, int):
        return size
    if not hasattr(size, "__index__"):
        raise TypeError("Integer argument expected")
    return size.__index__()


class VorekFile(io.BufferedIOBase):
    """A file object over one vorek stream.

    `filename` is a path (str, bytes or os.PathLike) or a binary file object
    to read from or write to.  `mode` is "r"/"rb" to read, "w"/"wb" to write
    or "x"/"xb" to create.  A stream cannot be appended to: a second stream
    after the first would decode as part of it.

    Reading gives the decoded bytes; seeking works forward, and backward
    (to 0, say) by starting over, which needs a seekable file.  Writing
    compresses; close() ends the stream.  When the input ends in a way the
    format cannot mark, close() raises VorekError, and when the VorekFile
    was given a path it removes that file first.
    """

    def __init__(self, filename, mode="r"):
        self._fp = None
        self._closefp = False
        self._mode = self._direction = _MODE_CLOSED
        self._path = None
        if mode in ("", "r", "rb"):
            mode, mode_code = "rb", _MODE_READ
        elif mode in ("w", "wb"):
            mode, mode_code = "wb", _MODE_WRITE
        elif mode in ("x", "xb"):
            mode, mode_code = "xb", _MODE_WRITE
        else:
            raise ValueError(f"Invalid mode: {mode!r}")

        if isinstance(filename, (str, bytes, os.PathLike)):
            self._fp = builtins.open(filename, mode)
            self._closefp = True
            self._path = filename
            if mode_code == _MODE_WRITE:
                st = os.fstat(self._fp.fileno())
                self._identity = (st.st_dev, st.st_ino)
        elif hasattr(filename, "read") or hasattr(filename, "write"):
            self._fp = filename
        else:
            raise TypeError("filename must be a str, bytes, file or PathLike object")

        if mode_code == _MODE_READ:
            self._buffer = io.BufferedReader(_StreamReader(self._fp), buffer_size=_BUFFER_SIZE)
        else:
            self._compressor = Compressor()
            self._pos = 0
        self._mode = self._direction = mode_code

    # ---- state --------------------------------------------------------------

    @property
    def closed(self):
        return self._mode == _MODE_CLOSED

    @property
    def name(self):
        self._check_not_closed()
        return self._path if self._path is not None else self._fp.name

    @property
    def mode(self):
        return "rb" if self._mode == _MODE_READ else "wb"

    def fileno(self):
        self._check_not_closed()
        return self._fp.fileno()

    # As io's buffered files: the other direction is False even once closed.
    def readable(self):
        if self._direction != _MODE_READ:
            return False
        self._check_not_closed()
        return True

    def writable(self):
        if self._direction != _MODE_WRITE:
            return False
        self._check_not_closed()
        return True

    def seekable(self):
        self._check_not_closed()
        return self._mode == _MODE_READ and self._buffer.seekable()

    def _check_not_closed(self):
        if self.closed:
            raise ValueError("I/O operation on closed file")

    def _check_can_read(self):
        if self._mode != _MODE_READ:
            self._check_not_closed()
            raise io.UnsupportedOperation("File not open for reading")

    def _check_can_write(self):
        if self._mode != _MODE_WRITE:
            self._check_not_closed()
            raise io.UnsupportedOperation("File not open for writing")

    def close(self):
        """Ends the stream when writing, then closes the file if this object
        opened it.  Raises VorekError when the format cannot end the input."""
        if self._mode == _MODE_CLOSED:
            return
        refused = None
        try:
            if self._mode == _MODE_READ:
                self._buffer.close()
            else:
                try:
                    self._fp.write(self._compressor.flush())
                except VorekError as error:
                    refused = error
                    raise
                finally:
                    self._compressor = None
        finally:
            try:
                if self._closefp:
                    self._fp.close()
                    if refused is not None:
                        self._discard()
            finally:
                self._fp = None
                self._closefp = False
                self._mode = _MODE_CLOSED
                self._buffer = None

    def _discard(self):
        """Removes the refused output, while its name still names the file
        this object wrote."""
        try:
            st = os.lstat(self._path)
            if (st.st_dev, st.st_ino) == self._identity:
                os.remove(self._path)
        except OSError:
            pass

    # ---- reading ------------------------------------------------------------

    def peek(self, n=0):
        self._check_can_read()
        return self._buffer.peek(n)

    def read(self, size=-1):
        self._check_can_read()
        return self._buffer.read(size)

    def read1(self, size=-1):
        self._check_can_read()
        if size < 0:
            size = _BUFFER_SIZE
        return self._buffer.read1(size)

    def readinto(self, b):
        self._check_can_read()
        return self._buffer.readinto(b)

    def readinto1(self, b):
        self._check_can_read()
        return self._buffer.readinto1(b)

    def readline(self, size=-1):
        size = _size_limit(size)
        self._check_can_read()
        return self._buffer.readline(size)

    def readlines(self, size=-1):
        size = _size_limit(size)
        self._check_can_read()
        return self._buffer.readlines(size)

    def __iter__(self):
        self._check_can_read()
        return self

    def __next__(self):
        line = self.readline()
        if not line:
            raise StopIteration
        return line

    # ---- writing ------------------------------------------------------------

    def write(self, data):
        """Compresses a bytes-like object; returns its length in bytes."""
        self._check_can_write()
        if isinstance(data, (bytes, bytearray)):
            length = len(data)
        else:
            data = memoryview(data)
            length = data.nbytes
        self._fp.write(self._compressor.compress(data))
        self._pos += length
        return length

    def writelines(self, seq):
        for line in seq:
            self.write(line)

    # ---- position -----------------------------------------------------------

    def seek(self, offset, whence=io.SEEK_SET):
        """Moves in the decoded bytes (reading only): forward by decoding,
        backward by decoding again from the start."""
        self._check_can_read()
        if not self._buffer.seekable():
            raise io.UnsupportedOperation("The underlying file object does not support seeking")
        return self._buffer.seek(offset, whence)

    def tell(self):
        self._check_not_closed()
        if self._mode == _MODE_READ:
            return self._buffer.tell()
        return self._pos


def open(file, mode="rb", encoding=None, errors=None, newline=None):
    """Opens a vorek stream in binary or text mode.

    `file` is a path or a file object; `mode` is "r", "rb", "w", "wb",
    "x", "xb", or "rt", "wt", "xt" for text, where encoding, errors and
    newline are those of io.TextIOWrapper.
    """
    if "t" in mode:
        if "b" in mode:
            raise ValueError(f"Invalid mode: {mode!r}")
    else:
        if encoding is not None:
            raise ValueError("Argument 'encoding' not supported in binary mode")
        if errors is not None:
            raise ValueError("Argument 'errors' not supported in binary mode")
        if newline is not None:
            raise ValueError("Argument 'newline' not supported in binary mode")
    binary_file = VorekFile(file, mode.replace("t", ""))
    if "t" in mode:
        return io.TextIOWrapper(binary_file, io.text_encoding(encoding), errors, newline)
    return binary_file
