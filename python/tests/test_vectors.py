"""The format vectors of tests/vectors/ both ways, through every interface:
the one-shot calls, the streaming objects fed a byte at a time, and the file
object over a path."""
import pytest

import vorek
from conftest import vector_cases, vector_file

CASES = vector_cases()
BOTH = [name for name, check in CASES if check == "both"]
DECODE = [name for name, check in CASES if check == "decode"]
REFUSED = [name for name, check in CASES if check == "refused"]


def test_every_kind_of_vector_is_present():
    assert BOTH and DECODE and REFUSED
    assert {check for _, check in CASES} == {"both", "decode", "refused"}


def compress_bytewise(data):
    c = vorek.Compressor()
    return b"".join(c.compress(data[i:i + 1]) for i in range(len(data))) + c.flush()


def decompress_bytewise(stream):
    d = vorek.Decompressor()
    return b"".join(d.decompress(stream[i:i + 1]) for i in range(len(stream))) + d.flush()


def through_file(tmp_path, data):
    path = tmp_path / "x.vk"
    with vorek.open(path, "wb") as f:
        f.write(data)
    with vorek.open(path, "rb") as f:
        return path.read_bytes(), f.read()


@pytest.mark.parametrize("name", BOTH)
def test_input_compresses_to_its_stream_and_back(name, tmp_path):
    data, stream = vector_file(name, ".in"), vector_file(name, ".vk")
    assert vorek.compress(data) == stream
    assert vorek.decompress(stream) == data
    assert compress_bytewise(data) == stream
    assert decompress_bytewise(stream) == data
    assert through_file(tmp_path, data) == (stream, data)


@pytest.mark.parametrize("name", DECODE)
def test_stream_decodes_to_its_output(name):
    stream, expected = vector_file(name, ".vk"), vector_file(name, ".out")
    assert vorek.decompress(stream) == expected
    assert decompress_bytewise(stream) == expected


@pytest.mark.parametrize("name", REFUSED)
def test_input_the_format_cannot_end_is_refused(name, tmp_path):
    data = vector_file(name, ".in")
    for compress in (vorek.compress, compress_bytewise):
        with pytest.raises(vorek.VorekError) as info:
            compress(data)
        assert info.value.code == -1
    path = tmp_path / "refused.vk"
    f = vorek.open(path, "wb")
    f.write(data)
    with pytest.raises(vorek.VorekError):
        f.close()
    assert f.closed
    assert not path.exists()
