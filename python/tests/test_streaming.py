"""Chunking: the streaming objects fed in pieces of any size, with any
output limit, give the bytes of one call; and every stream round-trips."""
import threading

from hypothesis import given, settings, strategies as st

import vorek

# Inputs with the structure the coder reacts to: repeats, runs, few and
# many byte values, and the bytes of the refused example among them.
inputs = st.one_of(
    st.binary(max_size=3000),
    st.lists(st.sampled_from(b"abcd"), max_size=400).map(bytes),
    st.lists(st.tuples(st.integers(0, 255), st.integers(1, 300)), max_size=20).map(
        lambda runs: b"".join(bytes([b]) * n for b, n in runs)),
)


def cut(data, sizes):
    """data in pieces of the given sizes, cycled; the last piece the rest."""
    pieces, i, k = [], 0, 0
    while i < len(data):
        n = sizes[k % len(sizes)]
        pieces.append(data[i:i + n])
        i, k = i + n, k + 1
    return pieces


def compress_or_none(data):
    try:
        return vorek.compress(data)
    except vorek.VorekError as error:
        assert error.code == -1
        return None


@settings(max_examples=300, deadline=None)
@given(inputs)
def test_every_stream_round_trips(data):
    stream = compress_or_none(data)
    if stream is not None:
        assert vorek.decompress(stream) == data


@settings(max_examples=200, deadline=None)
@given(inputs, st.lists(st.integers(0, 700), min_size=1, max_size=8))
def test_compressor_in_any_chunks_gives_the_one_call_stream(data, sizes):
    stream = compress_or_none(data)
    c = vorek.Compressor()
    out = [c.compress(piece) for piece in cut(data, [max(1, n) for n in sizes])]
    out.append(c.compress(b""))
    if stream is None:
        try:
            c.flush()
        except vorek.VorekError as error:
            assert error.code == -1
        else:
            raise AssertionError("flush() took an input that compress() refused")
    else:
        out.append(c.flush())
        assert b"".join(out) == stream


@settings(max_examples=200, deadline=None)
@given(st.binary(max_size=2000), st.lists(st.integers(1, 500), min_size=1, max_size=8),
       st.one_of(st.just(-1), st.integers(0, 300)))
def test_decompressor_in_any_chunks_and_limits_gives_the_one_call_bytes(stream, sizes, max_length):
    # Any bytes are a stream: every bit string decodes to something.
    expected = vorek.decompress(stream)
    d = vorek.Decompressor()
    out = []
    for piece in cut(stream, sizes):
        chunk = d.decompress(piece, max_length)
        assert max_length < 0 or len(chunk) <= max_length
        out.append(chunk)
        while not d.needs_input:
            chunk = d.decompress(b"", max_length)
            assert max_length < 0 or len(chunk) <= max_length
            out.append(chunk)
            if max_length == 0:
                break
    assert not d.eof
    out.append(d.flush())
    assert d.eof and not d.needs_input
    assert b"".join(out) == expected


def test_needs_input_tells_when_output_waits():
    stream = vorek.compress(b"a" * 1000)
    d = vorek.Decompressor()
    assert d.needs_input
    first = d.decompress(stream, 10)
    assert first == b"a" * 10 and not d.needs_input
    rest = d.decompress(b"")
    assert d.needs_input
    assert first + rest + d.flush() == b"a" * 1000


def test_any_bytes_like_object():
    import array

    import numpy as np

    data = b"a NumPy array's buffer, an array, a memoryview, a bytearray"
    stream = vorek.compress(data)
    for form in (bytearray(data), memoryview(data), np.frombuffer(data, dtype=np.uint8),
                 array.array("B", data)):
        assert vorek.compress(form) == stream
    assert vorek.decompress(np.frombuffer(stream, dtype=np.uint8)) == data
    # A view into the middle of a buffer, not a copy.
    assert vorek.compress(memoryview(b"xx" + data + b"yy")[2:-2]) == stream


def test_threads_give_the_bytes_of_one_thread():
    inputs = [bytes((i * 7 + j * j) % (40 + i) for j in range(200_000)) for i in range(8)]
    expected = [vorek.compress(x) for x in inputs]
    got = [None] * 8
    back = [None] * 8
    barrier = threading.Barrier(8)

    def work(i):
        barrier.wait()
        got[i] = vorek.compress(inputs[i])
        back[i] = vorek.decompress(got[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == expected
    assert back == inputs
