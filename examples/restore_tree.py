#!/usr/bin/env python3
"""restore_tree.py SOURCE TARGET [--scheduler ADDRESS]: restores every .vk file
under SOURCE to the same place under TARGET, with the .vk left out, on a Dask
cluster, with a progress bar.

SOURCE and TARGET are paths or fsspec URLs that every worker can reach (a
shared file system, object storage).  Without --scheduler the job runs on a
cluster of local processes.  The workers need only the vorek package
installed: fsspec knows the codec in every process of an environment where
it is installed, so nothing here imports vorek.

    python3 examples/restore_tree.py /archive/vk /archive/restored --scheduler scheduler:8786
"""
import argparse
import posixpath
import shutil

import fsspec
from dask.distributed import Client, LocalCluster, progress

# Files per task: a million small files as a million tasks would keep the
# scheduler busier than the workers.
BATCH = 64


def restore_batch(pairs):
    """Decompresses each (source, target) pair; returns the bytes written."""
    written = 0
    for source, target in pairs:
        fs, path = fsspec.core.url_to_fs(target)
        fs.makedirs(posixpath.dirname(path), exist_ok=True)
        with fsspec.open(source, "rb", compression="vorek") as f, fs.open(path, "wb") as out:
            shutil.copyfileobj(f, out, 1 << 20)
        written += fs.size(path)
    return written


def plan(source, target):
    """(source file, target file) for every .vk file under source."""
    fs, root = fsspec.core.url_to_fs(source)
    protocol = fs.protocol if isinstance(fs.protocol, str) else fs.protocol[0]
    pairs = []
    for path in sorted(fs.find(root)):
        if path.endswith(".vk"):
            relative = posixpath.relpath(path, root)[: -len(".vk")]
            src = path if protocol == "file" else f"{protocol}://{path}"
            pairs.append((src, posixpath.join(target, relative)))
    return pairs


def restore_tree(client, source, target, show_progress=True):
    """Restores the tree on the client's cluster; returns (files, bytes)."""
    pairs = plan(source, target)
    batches = [pairs[i:i + BATCH] for i in range(0, len(pairs), BATCH)]
    futures = client.map(restore_batch, batches)
    if show_progress:
        progress(futures)
        print()
    return len(pairs), sum(client.gather(futures))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--scheduler", help="address of a running scheduler, e.g. scheduler:8786")
    parser.add_argument("--workers", type=int, default=4, help="local worker processes without --scheduler")
    args = parser.parse_args()
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=args.workers, threads_per_worker=1))
    with client:
        files, size = restore_tree(client, args.source, args.target)
    print(f"{files} files restored, {size} bytes")


if __name__ == "__main__":
    main()
