"""The codec in fsspec, pandas and Dask: registered under "vorek" with the
extension "vk", known to fresh processes that never imported vorek, and used
by a dask.distributed cluster of worker processes to restore a tree."""
import importlib.util
import os
import random
import sys

import fsspec
import pytest

import vorek
from conftest import EXAMPLES, run_python

pd = pytest.importorskip("pandas")


def lines(seed, count):
    rng = random.Random(seed)
    words = ["alpha", "beta", "gamma", "delta", "épsilon", "ζήτα", "eta", "theta", "", "1234", "x" * 40]
    return "".join(" ".join(rng.choice(words) for _ in range(rng.randint(0, 12))) + "\n" for _ in range(count))


def write_stream(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(vorek.compress(data))


class TestRegistration:
    def test_name_and_extension(self):
        assert "vorek" in fsspec.available_compressions()
        assert fsspec.utils.infer_compression("notes.txt.vk") == "vorek"

    def test_fsspec_open_infers_the_codec_from_the_name(self, tmp_path):
        text = lines(1, 300)
        write_stream(tmp_path / "notes.txt.vk", text.encode())
        with fsspec.open(str(tmp_path / "notes.txt.vk"), "rt", compression="infer", encoding="utf-8") as f:
            assert f.read() == text

    def test_fsspec_writes_streams_too(self, tmp_path):
        with fsspec.open(str(tmp_path / "out.vk"), "wb", compression="vorek") as f:
            f.write(b"abracadabra")
        assert (tmp_path / "out.vk").read_bytes() == bytes.fromhex("9e2f0dd0dd8ec950")

    def test_a_fresh_process_knows_the_codec_without_importing_vorek(self, needs_installed):
        done = run_python("import sys, fsspec; print('vorek' in fsspec.available_compressions(), "
                          "'vorek' in sys.modules)", check=True)
        assert done.stdout.split() == [b"True", b"False"]

    def test_the_hook_costs_a_fresh_interpreter_no_import_of_vorek_or_fsspec(self, needs_installed):
        done = run_python("import sys; print('vorek' in sys.modules, 'fsspec' in sys.modules)", check=True)
        assert done.stdout.split() == [b"False", b"False"]


def test_pandas_reads_a_table_through_vorek_open(tmp_path):
    table = "name,count,share\n" + "".join(f"item{i},{i * 7},{i / 3:.4f}\n" for i in range(500))
    write_stream(tmp_path / "table.csv.vk", table.encode())
    frame = pd.read_csv(vorek.open(tmp_path / "table.csv.vk"))
    assert list(frame.columns) == ["name", "count", "share"]
    assert len(frame) == 500 and frame["count"].sum() == 7 * sum(range(500))
    # And in text mode, through fsspec.
    with fsspec.open(str(tmp_path / "table.csv.vk"), "rt", compression="infer") as f:
        assert pd.read_csv(f).equals(frame)


def test_dask_dataframe_reads_tables(tmp_path):
    dd = pytest.importorskip("dask.dataframe")
    expected = []
    for k in range(4):
        rows = [(f"t{k}r{i}", k * 1000 + i) for i in range(250)]
        expected += rows
        text = "key,value\n" + "".join(f"{a},{b}\n" for a, b in rows)
        write_stream(tmp_path / "tables" / f"part{k}.csv.vk", text.encode())
    pattern = str(tmp_path / "tables" / "*.csv.vk")
    # A stream cannot be split: Dask says so, as for gzip, unless told
    # blocksize=None, and reads each file whole.
    with pytest.warns(UserWarning, match="does not support breaking apart files"):
        frame = dd.read_csv(pattern, compression="vorek")
    for frame in (frame, dd.read_csv(pattern, compression="vorek", blocksize=None)):
        got = frame.compute(scheduler="sync")
        assert sorted(zip(got["key"], got["value"])) == sorted(expected)


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """A tree of 300 streams in nested folders, with the bytes of each."""
    root = tmp_path_factory.mktemp("archive")
    originals = {}
    rng = random.Random(25)
    for i in range(300):
        relative = os.path.join(f"shelf{i % 7}", f"box{i % 13}", f"item{i:03d}.txt")
        if i % 10 == 0:
            data = bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 3000)))
        else:
            data = lines(i, rng.randint(0, 200)).encode()
        try:
            stream = vorek.compress(data)
        except vorek.VorekError:
            data += b"\n"  # an input the format cannot end; one byte more can be
            stream = vorek.compress(data)
        path = root / (relative + ".vk")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(stream)
        originals[relative] = data
    return root, originals


@pytest.fixture(scope="module")
def client(tree, needs_installed):
    distributed = pytest.importorskip("distributed")
    # The workers find the example and the probe on the path they inherit.
    for folder in (EXAMPLES, os.path.dirname(os.path.abspath(__file__))):
        if folder not in sys.path:
            sys.path.insert(0, folder)
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=2, processes=True,
                                       dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def load_example():
    found = importlib.util.spec_from_file_location("restore_tree", os.path.join(EXAMPLES, "restore_tree.py"))
    module = importlib.util.module_from_spec(found)
    sys.modules["restore_tree"] = module
    found.loader.exec_module(module)
    return module


def test_worker_processes_restore_a_tree_to_files(tree, client, tmp_path, needs_installed):
    import worker_probe

    root, originals = tree
    workers = client.run(worker_probe.imported, "vorek")
    assert len(workers) == 3 and not any(workers.values())
    example = load_example()
    files, size = example.restore_tree(client, str(root), str(tmp_path / "restored"))
    assert files == len(originals) and size == sum(len(d) for d in originals.values())
    for relative, data in originals.items():
        assert (tmp_path / "restored" / relative).read_bytes() == data, relative
    # The workers did the decoding: the codec brought vorek in on first use.
    assert any(client.run(worker_probe.imported, "vorek").values())


def test_worker_processes_read_the_tree_as_text(tree, client, needs_installed):
    db = pytest.importorskip("dask.bag")
    root, originals = tree
    texts = [r for r in sorted(originals) if _is_text(originals[r])]
    paths = [str(root / (r + ".vk")) for r in texts]
    bag = db.read_text(paths, compression="vorek", encoding="utf-8", files_per_partition=10)
    got = "".join(bag.compute())
    assert got == "".join(originals[r].decode("utf-8") for r in texts)
    assert len(texts) >= 250
    # A pattern, as for any compressed files.
    folder = root / "shelf1" / "box1"
    names = sorted(p.name[:-3] for p in folder.glob("*.vk"))
    expected = "".join(originals[os.path.join("shelf1", "box1", n)].decode("utf-8", "replace") for n in names)
    bag = db.read_text(str(folder / "*.vk"), compression="vorek", encoding="utf-8", errors="replace")
    assert names and "".join(bag.compute()) == expected.replace("\r\n", "\n").replace("\r", "\n")


def test_example_script_restores_a_tree(tree, tmp_path, needs_installed):
    root, originals = tree
    done = run_python([os.path.join(EXAMPLES, "restore_tree.py"), str(root), str(tmp_path / "out"),
                       "--workers", "2"], timeout=300)
    assert done.returncode == 0, done.stderr.decode()
    assert done.stdout.decode().strip().splitlines()[-1] == (
        f"{len(originals)} files restored, {sum(len(d) for d in originals.values())} bytes")
    for relative, data in originals.items():
        assert (tmp_path / "out" / relative).read_bytes() == data, relative


def _is_text(data):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return "\r" not in text and (not text or text.endswith("\n"))
