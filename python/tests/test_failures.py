"""Every failure: its exception type, result code and message.

The model's faults cannot be caused by any input of a shipping build; the
test build of conftest.faulty_path forces each one, and the messages are
compared with those that tests/cli/fault_cases expect of the programs."""
import json
import os
import re

import pytest

import vorek
from vorek import _command
from conftest import FAULT_CASES, ROOT, run_python, vector_file

GAP_MESSAGE = "Cannot compress this input: the format cannot mark where it ends."


class TestRefusedInput:
    def test_error_carries_code_and_message_of_the_programs(self):
        with pytest.raises(vorek.VorekError) as info:
            vorek.compress(b"badcdda")
        error = info.value
        assert isinstance(error, ValueError)
        assert (error.code, error.message, str(error)) == (-1, GAP_MESSAGE, GAP_MESSAGE)
        # The programs print the library's text with its newline.
        assert error.message + "\n" == vorek._vorek.result_message(-1)

    def test_error_survives_pickling(self):
        import pickle
        error = pickle.loads(pickle.dumps(vorek.VorekError(GAP_MESSAGE, -1)))
        assert (error.code, error.message) == (-1, GAP_MESSAGE)

    def test_compressor_refuses_at_flush_and_then_takes_nothing(self):
        c = vorek.Compressor()
        c.compress(b"badcdda")
        with pytest.raises(vorek.VorekError) as info:
            c.flush()
        assert info.value.code == -1
        with pytest.raises(ValueError, match="Compressor has been flushed"):
            c.compress(b"x")
        with pytest.raises(ValueError, match="Repeated call to flush"):
            c.flush()

    def test_file_object_given_a_file_leaves_the_file_to_its_owner(self, tmp_path):
        path = tmp_path / "out.vk"
        with open(path, "wb") as raw:
            f = vorek.VorekFile(raw, "wb")
            f.write(b"badcdda")
            with pytest.raises(vorek.VorekError):
                f.close()
            assert not raw.closed
        assert path.exists()

    def test_refused_output_named_by_a_path_is_removed_in_text_mode_too(self, tmp_path):
        path = tmp_path / "out.vk"
        with pytest.raises(vorek.VorekError):
            with vorek.open(path, "wt", encoding="ascii") as f:
                f.write("badcdda")
        assert not path.exists()


WRONG_TYPES = [["str"], 12, None, [1, 2]]


class TestWrongArguments:
    @pytest.mark.parametrize("value", WRONG_TYPES, ids=repr)
    @pytest.mark.parametrize("call", [
        vorek.compress, vorek.decompress,
        lambda v: vorek.Compressor().compress(v),
        lambda v: vorek.Decompressor().decompress(v),
    ], ids=["compress", "decompress", "Compressor.compress", "Decompressor.decompress"])
    def test_non_bytes_like_input_is_a_type_error(self, call, value):
        with pytest.raises(TypeError, match="bytes-like object is required"):
            call(value)

    def test_text_is_refused_like_the_standard_codecs_refuse_it(self):
        import bz2
        with pytest.raises(TypeError) as ours:
            vorek.compress("text")
        with pytest.raises(TypeError) as theirs:
            bz2.compress("text")
        assert str(ours.value) == str(theirs.value)

    def test_max_length_must_be_an_integer(self):
        with pytest.raises(TypeError):
            vorek.Decompressor().decompress(b"", max_length="1")

    def test_file_object_write_refuses_text(self, tmp_path):
        with vorek.open(tmp_path / "x.vk", "wb") as f:
            with pytest.raises(TypeError):
                f.write("text")

    @pytest.mark.parametrize("target", [12, 1.5, None])
    def test_file_target_must_be_a_path_or_file(self, target):
        with pytest.raises(TypeError):
            vorek.VorekFile(target)

    @pytest.mark.parametrize("mode", ["a", "ab", "r+", "rw", "wbt"])
    def test_unknown_modes(self, mode, tmp_path):
        with pytest.raises(ValueError):
            vorek.open(tmp_path / "x.vk", mode)

    def test_text_arguments_in_binary_mode(self, tmp_path):
        for kwargs in ({"encoding": "utf-8"}, {"errors": "strict"}, {"newline": "\n"}):
            with pytest.raises(ValueError):
                vorek.open(tmp_path / "x.vk", "wb", **kwargs)

    def test_decompressor_after_its_end(self):
        d = vorek.Decompressor()
        d.flush()
        assert d.eof
        with pytest.raises(EOFError):
            d.decompress(b"\x9e")
        assert d.flush() == b""


def api_doc_statuses():
    """result code -> the programs' exit status, from docs/api.md's table."""
    rows = {}
    with open(os.path.join(ROOT, "docs", "api.md"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\| `VOREK_\w+` \| (-?\d+) \|.*\| (\d+) \|$", line.strip())
            if m and int(m.group(1)) < 0:
                rows[int(m.group(1))] = int(m.group(2))
    return rows


def test_command_statuses_follow_the_library_table():
    rows = api_doc_statuses()
    assert set(rows) == {-1, -2, -3, -4, -5, -6, -7}
    for code, status in rows.items():
        assert _command.RESULT_REPORTS.get(code, _command.FAILED_CHECK)[1] == status, code


def fault_cases():
    """(name, direction, input file, expected text, status) of each case in
    tests/cli/fault_cases."""
    cases = []
    for name in sorted(os.listdir(FAULT_CASES)):
        case = os.path.join(FAULT_CASES, name)
        with open(os.path.join(case, "args")) as f:
            tool, input_name, _ = f.read().split("\n")[:3]
        stdout = open(os.path.join(case, "stdout")).read()
        stderr = open(os.path.join(case, "stderr")).read()
        status = int(open(os.path.join(case, "status")).read())
        cases.append((name, tool, os.path.join(case, "before", input_name), stdout or stderr, status))
    return cases


FAULT_PROBE = """
import json, sys, vorek
data = open(sys.argv[1], "rb").read()
call = {"vorek": vorek.compress, "vorex": vorek.decompress}[sys.argv[2]]
try:
    call(data)
    print(json.dumps(None))
except vorek.VorekError as e:
    print(json.dumps([e.code, e.message, type(e).__mro__[1].__name__]))
"""


@pytest.mark.parametrize("case", fault_cases(), ids=lambda c: c[0])
def test_every_model_fault_is_a_vorek_error_with_the_programs_text(case, faulty_path):
    name, tool, input_path, text, status = case
    done = run_python(["-c", FAULT_PROBE, input_path, tool], pythonpath=faulty_path, check=True)
    code, message, base = json.loads(done.stdout)
    assert base == "ValueError"
    assert message + "\n" == text
    assert _command.RESULT_REPORTS.get(code, _command.FAILED_CHECK)[1] == status


def test_shipping_build_has_no_forced_faults():
    # The bytes that the test build turns into faults code normally here.
    data = bytes([0xF1, 0xF2, 0xF3, 0xF4]) * 3
    assert vorek.decompress(vorek.compress(data)) == data


def test_faulty_streaming_objects_keep_failing(faulty_path):
    probe = """
import json, vorek
c = vorek.Compressor()
codes = []
for chunk in (b"a", b"\\xf2", b"b"):
    try:
        c.compress(chunk)
        codes.append(0)
    except vorek.VorekError as e:
        codes.append(e.code)
try:
    c.flush()
except vorek.VorekError as e:
    codes.append(e.code)
print(json.dumps(codes))
"""
    done = run_python(probe, pythonpath=faulty_path, check=True)
    codes = json.loads(done.stdout)
    # The fault may surface on the chunk that caused it or, held back with
    # the stream's last bytes, on a later call; once there, it stays.
    first = next(i for i, code in enumerate(codes) if code)
    assert first >= 1 and set(codes[first:]) == {-3}
