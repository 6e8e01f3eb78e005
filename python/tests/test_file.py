"""VorekFile and vorek.open, checked against io's own file objects: the same
calls on a VorekFile over a stream and on io.BufferedReader over the plain
bytes must give the same results and raise the same kinds of error."""
import io
import os

import pytest
from hypothesis import given, settings, strategies as st

import vorek

TEXT = b"".join(b"line %d: %s\n" % (i, b"xyz" * (i % 17)) for i in range(3000)) + b"no newline at the end"


@pytest.fixture(scope="module")
def stream():
    return vorek.compress(TEXT)


def both(stream, data=TEXT):
    return vorek.VorekFile(io.BytesIO(stream)), io.BufferedReader(io.BytesIO(data))


def outcome(call):
    try:
        result = call()
    except Exception as error:  # the kind of error is what is compared
        return ("raises", type(error))
    if isinstance(result, (bytearray, memoryview)):
        result = bytes(result)
    return ("returns", result)


def readinto(f, n):
    b = bytearray(n)
    got = f.readinto(b)
    return got, bytes(b[:got])


OPERATIONS = st.lists(st.one_of(
    st.tuples(st.just("read"), st.integers(-1, 70000)),
    st.tuples(st.just("read1"), st.integers(-1, 70000)),
    st.tuples(st.just("readinto"), st.integers(0, 70000)),
    st.tuples(st.just("readline"), st.integers(-1, 200)),
    st.tuples(st.just("seek_set"), st.integers(0, len(TEXT))),
    st.tuples(st.just("seek_cur"), st.integers(-5000, 5000)),
    st.tuples(st.just("seek_end"), st.integers(-len(TEXT), 0)),
    st.tuples(st.just("tell"), st.just(0)),
), max_size=25)


def apply(f, op, n):
    if op == "read":
        return f.read(n)
    if op == "read1":
        # read1 may give fewer bytes than asked; what it gives is compared
        # after the reference is asked for the same count.
        return f.read1(n)
    if op == "readinto":
        return readinto(f, n)
    if op == "readline":
        return f.readline(n)
    # Seeks stay within the data: past its end a VorekFile stops at the
    # end, as bz2's files do, where io's would go on.
    if op == "seek_set":
        return f.seek(min(n, len(TEXT)))
    if op == "seek_cur":
        return f.seek(min(max(n, -f.tell()), len(TEXT) - f.tell()), io.SEEK_CUR)
    if op == "seek_end":
        return f.seek(n, io.SEEK_END)
    return f.tell()


@settings(max_examples=150, deadline=None)
@given(OPERATIONS)
def test_any_sequence_of_calls_reads_like_io(stream, operations):
    ours, reference = both(stream)
    for op, n in operations:
        if op == "read1":
            got = ours.read1(n)
            assert got == reference.read(len(got))
            assert len(got) > 0 or ours.tell() == len(TEXT) or n == 0
        else:
            assert outcome(lambda: apply(ours, op, n)) == outcome(lambda: apply(reference, op, n)), (op, n)
        assert ours.tell() == reference.tell()


def test_iteration_and_readlines_like_io(stream):
    ours, reference = both(stream)
    assert list(ours) == list(reference)
    ours, reference = both(stream)
    assert ours.readlines(5000) == reference.readlines(5000)
    assert ours.readlines() == reference.readlines()


@pytest.mark.parametrize("call", [
    lambda f: f.read(), lambda f: f.read1(1), lambda f: f.readline(), lambda f: f.readinto(bytearray(1)),
    lambda f: f.seek(0), lambda f: f.tell(), lambda f: f.readable(), lambda f: f.seekable(),
    lambda f: f.writable(), lambda f: f.fileno(), lambda f: iter(f), lambda f: f.peek(1),
], ids=["read", "read1", "readline", "readinto", "seek", "tell", "readable", "seekable", "writable",
        "fileno", "iter", "peek"])
def test_closed_file_refuses_like_io(stream, call, tmp_path):
    plain = tmp_path / "plain"
    plain.write_bytes(TEXT)
    packed = tmp_path / "packed.vk"
    packed.write_bytes(stream)
    ours, reference = vorek.open(packed), open(plain, "rb")
    ours.close()
    reference.close()
    assert ours.closed and reference.closed
    assert outcome(lambda: call(ours)) == outcome(lambda: call(reference))
    ours.close()  # a second close does nothing, as io's


def test_modes_refuse_the_other_direction_like_io(tmp_path, stream):
    (tmp_path / "r.vk").write_bytes(stream)
    with vorek.open(tmp_path / "r.vk") as ours, open(tmp_path / "r.vk", "rb") as reference:
        assert (ours.readable(), ours.writable(), ours.seekable()) == (True, False, True)
        assert outcome(lambda: ours.write(b"x")) == outcome(lambda: reference.write(b"x"))
    with vorek.open(tmp_path / "w.vk", "wb") as ours, open(tmp_path / "w", "wb") as reference:
        # Unlike a plain file, a stream being written cannot seek.
        assert (ours.readable(), ours.writable(), ours.seekable()) == (False, True, False)
        for call in (lambda f: f.read(1), lambda f: f.readline(), lambda f: f.readinto(bytearray(1))):
            assert outcome(lambda: call(ours)) == outcome(lambda: call(reference))
        assert outcome(lambda: ours.seek(0)) == ("raises", io.UnsupportedOperation)


def test_context_manager_returns_the_file_and_closes_it(tmp_path):
    with vorek.open(tmp_path / "x.vk", "wb") as f:
        assert f.write(b"abracadabra") == 11
        assert f.tell() == 11
    assert f.closed
    assert (tmp_path / "x.vk").read_bytes() == bytes.fromhex("9e2f0dd0dd8ec950")
    with vorek.open(tmp_path / "x.vk") as f:
        assert f.read() == b"abracadabra"
    with pytest.raises(FileExistsError):
        vorek.open(tmp_path / "x.vk", "xb")


@settings(max_examples=60, deadline=None)
@given(st.lists(st.binary(max_size=5000), max_size=12))
def test_writes_of_any_sizes_give_the_stream_of_the_whole(pieces):
    whole = b"".join(pieces)
    try:
        expected = vorek.compress(whole)
    except vorek.VorekError:
        return
    target = io.BytesIO()
    f = vorek.VorekFile(target, "wb")
    for piece in pieces:
        assert f.write(memoryview(piece)) == len(piece)
    assert f.tell() == len(whole)
    f.close()
    assert not target.closed  # a file object given stays open
    assert target.getvalue() == expected


def test_seek_to_zero_starts_over_where_the_stream_began(stream):
    # The stream sits after other bytes of the file it is read from.
    fp = io.BytesIO(b"HEADER" + stream)
    fp.seek(6)
    f = vorek.VorekFile(fp)
    assert f.read(100) == TEXT[:100]
    f.seek(0)
    assert f.read() == TEXT


class OneWay(io.RawIOBase):
    """A file that reads forward only, as a pipe does."""

    def __init__(self, data):
        self._data = io.BytesIO(data)

    def readable(self):
        return True

    def readinto(self, b):
        return self._data.readinto(b)


def test_unseekable_file_reads_but_does_not_seek(stream):
    f = vorek.VorekFile(OneWay(stream))
    assert not f.seekable()
    assert f.read(10) == TEXT[:10]
    with pytest.raises(io.UnsupportedOperation):
        f.seek(0)
    assert f.read() == TEXT[10:]


@pytest.mark.parametrize("newline", [None, "", "\n", "\r\n"])
# Not an encoding that writes a byte order mark: TextIOWrapper writes it
# only over a file that can seek, which a stream being written cannot (the
# same holds for bz2 and lzma).
@pytest.mark.parametrize("encoding", ["utf-8", "latin-1", "utf-16-le", "cp1252"])
def test_text_mode_is_io_text_over_the_stream(tmp_path, newline, encoding):
    text = "naïve café\nsecond line\r\nthird\rfourth € " * 50 if encoding not in ("latin-1",) else "naïve\ncafé\r\n" * 50
    with vorek.open(tmp_path / "t.vk", "wt", encoding=encoding, newline=newline) as f:
        f.write(text)
    with io.open(tmp_path / "plain", "wt", encoding=encoding, newline=newline) as f:
        f.write(text)
    assert vorek.decompress((tmp_path / "t.vk").read_bytes()) == (tmp_path / "plain").read_bytes()
    with vorek.open(tmp_path / "t.vk", "rt", encoding=encoding, newline=newline) as ours, \
            io.open(tmp_path / "plain", "rt", encoding=encoding, newline=newline) as reference:
        assert ours.readline() == reference.readline()
        assert ours.read(7) == reference.read(7)
        assert list(ours) == list(reference)


def test_encoding_errors_follow_io(tmp_path):
    (tmp_path / "bad.vk").write_bytes(vorek.compress(b"ok \xff\xfe end"))
    with vorek.open(tmp_path / "bad.vk", "rt", encoding="utf-8") as f:
        with pytest.raises(UnicodeDecodeError):
            f.read()
    with vorek.open(tmp_path / "bad.vk", "rt", encoding="utf-8", errors="replace") as f:
        assert f.read() == "ok \ufffd\ufffd end"


def test_paths_of_every_kind(tmp_path, stream):
    path = tmp_path / "p.vk"
    path.write_bytes(stream)
    for form in (path, str(path), os.fsencode(path)):
        with vorek.open(form) as f:
            assert f.read(5) == TEXT[:5]
            assert f.name == form


def test_big_read_in_64_kib_calls_gives_every_byte(stream):
    f = vorek.VorekFile(io.BytesIO(stream))
    pieces = iter(lambda: f.read(65536), b"")
    assert b"".join(pieces) == TEXT
