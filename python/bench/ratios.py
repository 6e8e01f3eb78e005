"""The Python package's speed beside the C library's, as ratios from one run.

    python3 ratios.py --library build/libvorek.so [--corpus DIR]

On 10 MB of text (the corpus texts repeated, or text made here):
  - vorek.decompress against the C library's one-shot vorek_decompress,
    called through ctypes as docs/api.md has it: into a buffer of
    vorek_decompress_bound(size) from malloc.  That buffer is larger than
    glibc's mmap threshold, so each call's output pages are fresh and
    fault in, as those of the bytes object do (the counts are printed);
    a buffer used again, which the C call also gets, is shown beside it;
  - VorekFile read in 64 KiB read() calls from a file, against the same;
  - 4 threads decompressing 4 inputs of 10 MB against 1 thread doing the
    4 one after the other (throughput ratio), and the same for the C call
    itself (ctypes releases the GIL too), which shows what the machine
    gives four threads at the time.
Each measurement is the median of VOREK_BENCH_RUNS runs (default 7), the
runs of the two sides interleaved so that a change of load falls on both.
Each time is that of the calls up to their return: the outputs, bytes
objects or buffers from malloc, are freed after the clock stops.
The goals: within 5% and 10% of the C call, and 3.5 times one thread.
"""
import argparse
import ctypes
import os
import random
import resource
import statistics
import sys
import tempfile
import threading
import time

import vorek

TEN_MB = 10_000_000
TEXTS = ["calgary/bib", "calgary/book1", "calgary/book2", "calgary/news", "calgary/paper1", "calgary/paper2",
         "calgary/paper3", "calgary/paper4", "calgary/paper5", "calgary/paper6", "calgary/progc",
         "calgary/progl", "calgary/progp", "calgary/trans", "canterbury/alice29.txt",
         "canterbury/asyoulik.txt", "canterbury/cp.html", "canterbury/fields.c", "canterbury/grammar.lsp",
         "canterbury/lcet10.txt", "canterbury/plrabn12.txt", "canterbury/xargs.1"]
WORDS = ("the of and to a in that is was he for it with as his on be at by I had not are but from or have "
         "an they which one you were her all she there would their we him been has when who will more no if "
         "out so said what up its about into than them can only other new some could time these two may then "
         "do first any my now such like our over man me even most made after also did many before must through "
         "back years where much your way well down should because each just those people Mr how too little "
         "state good very make world still own see men work long get here between both life being under never "
         "day same another know while last might us great old year off come since against go came right used").split()


def text(corpus, size, rotate=0):
    """size bytes of text; `rotate` starts the corpus list elsewhere, for
    inputs that differ."""
    if corpus:
        names = TEXTS[rotate % len(TEXTS):] + TEXTS[:rotate % len(TEXTS)]
        parts = [open(os.path.join(corpus, name), "rb").read() for name in names]
        data = bytearray()
        while len(data) < size:
            for part in parts:
                data += part
        return bytes(data[:size])
    rng = random.Random(20000111 + rotate)
    out, n = [], 0
    while n < size:
        sentence = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 18))).capitalize() + ". "
        if rng.random() < 0.15:
            sentence += "\n\n"
        out.append(sentence)
        n += len(sentence)
    return "".join(out).encode()[:size]


class CLibrary:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.vorek_decompress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                                             ctypes.POINTER(ctypes.c_size_t)]
        self.lib.vorek_decompress.restype = ctypes.c_int
        self.lib.vorek_decompress_bound.argtypes = [ctypes.c_size_t]
        self.lib.vorek_decompress_bound.restype = ctypes.c_size_t
        self.libc = ctypes.CDLL(None)
        self.libc.malloc.argtypes = [ctypes.c_size_t]
        self.libc.malloc.restype = ctypes.c_void_p
        self.libc.free.argtypes = [ctypes.c_void_p]

    def decompress_seconds(self, stream, expected_size, dst=None, keep=None):
        """Seconds of one vorek_decompress call, into a buffer of the bound
        from malloc, or into `dst` (expected_size + 64 bytes) when given.
        The buffer from malloc is freed after the clock stops, or appended
        to the list `keep`, for the caller to free."""
        capacity = self.lib.vorek_decompress_bound(len(stream)) if dst is None else expected_size + 64
        buffer = self.libc.malloc(capacity) if dst is None else dst
        got = ctypes.c_size_t()
        src = ctypes.c_char_p(stream)
        start = time.perf_counter()
        r = self.lib.vorek_decompress(src, len(stream), buffer, capacity, ctypes.byref(got))
        seconds = time.perf_counter() - start
        if r != 0 or got.value != expected_size:
            sys.exit(f"vorek_decompress gave {r}, {got.value} bytes")
        if dst is None and keep is not None:
            keep.append(buffer)
        elif dst is None:
            self.libc.free(buffer)
        return seconds


def faults_of(call):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    call()
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before


def seconds_of(call):
    """Seconds of call() up to its return.  What it returns is freed after
    the clock stops, as the C calls free their buffers after theirs."""
    start = time.perf_counter()
    result = call()
    seconds = time.perf_counter() - start
    del result
    return seconds


def read_in_64k(path, expected):
    with vorek.open(path, "rb") as f:
        n = 0
        while True:
            chunk = f.read(65536)
            if not chunk:
                break
            n += len(chunk)
    if n != len(expected):
        sys.exit("VorekFile read a different length")


def threads_seconds(streams, count, decompress=vorek.decompress):
    """Seconds for `count` threads to decompress the streams, one each, or
    for one thread to decompress all of them when count is 1.  The outputs
    are freed after the clock stops, on both sides: freeing 10 MB unmaps
    it, which the other threads' page faults wait for."""
    if count == 1:
        return seconds_of(lambda: [decompress(s) for s in streams])
    barrier = threading.Barrier(count + 1)
    results = [None] * len(streams)

    def work(k, s):
        barrier.wait()
        results[k] = decompress(s)

    threads = [threading.Thread(target=work, args=(k, s)) for k, s in enumerate(streams)]
    for t in threads:
        t.start()
    start = time.perf_counter()
    barrier.wait()
    for t in threads:
        t.join()
    return time.perf_counter() - start  # the results go after this


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", required=True, help="the C library, libvorek.so")
    parser.add_argument("--corpus", help="folder holding calgary/ and canterbury/")
    args = parser.parse_args()
    runs = int(os.environ.get("VOREK_BENCH_RUNS", "7"))
    c = CLibrary(args.library)

    data = text(args.corpus, TEN_MB)
    stream = vorek.compress(data)
    if vorek.decompress(stream) != data:
        sys.exit("round trip failed")
    print(f"input: 10 MB of {'corpus text' if args.corpus else 'generated text'}, stream {len(stream)} bytes; "
          f"{runs} runs each, medians")

    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.vk")
        with open(path, "wb") as f:
            f.write(stream)
        reused = ctypes.create_string_buffer(len(data) + 64)
        c_times, reused_times, py_times, file_times = [], [], [], []
        c.decompress_seconds(stream, len(data))  # warm-up
        for _ in range(runs):
            c_times.append(c.decompress_seconds(stream, len(data)))
            reused_times.append(c.decompress_seconds(stream, len(data), reused))
            py_times.append(seconds_of(lambda: vorek.decompress(stream)))
            file_times.append(seconds_of(lambda: read_in_64k(path, data)))
        faults = {"c": faults_of(lambda: c.decompress_seconds(stream, len(data))),
                  "reused": faults_of(lambda: c.decompress_seconds(stream, len(data), reused)),
                  "py": faults_of(lambda: vorek.decompress(stream)),
                  "file": faults_of(lambda: read_in_64k(path, data))}
    c_med, reused_med, py_med, file_med = (statistics.median(t) for t in
                                           (c_times, reused_times, py_times, file_times))
    mb = TEN_MB / 1e6

    streams = [vorek.compress(text(args.corpus, TEN_MB, rotate=k * 5)) for k in range(4)]
    sizes = {s: len(vorek.decompress(s)) for s in streams}
    kept = []

    def c_call(s):
        c.decompress_seconds(s, sizes[s], keep=kept)
        return None

    def c_free():
        while kept:
            c.libc.free(kept.pop())
    one, four, c_one, c_four = [], [], [], []
    for _ in range(runs):
        one.append(threads_seconds(streams, 1))
        four.append(threads_seconds(streams, 4))
        c_one.append(threads_seconds(streams, 1, c_call))
        c_free()
        c_four.append(threads_seconds(streams, 4, c_call))
        c_free()
    one_med, four_med = statistics.median(one), statistics.median(four)
    c_speedup = statistics.median(c_one) / statistics.median(c_four)

    rows = [
        ("C vorek_decompress, one call", c_med, faults["c"], None, None),
        ("  the same, a buffer used again", reused_med, faults["reused"], reused_med / c_med, None),
        ("vorek.decompress", py_med, faults["py"], py_med / c_med, "<= 1.05"),
        ("VorekFile, read(65536) calls", file_med, faults["file"], file_med / c_med, "<= 1.10"),
    ]
    print(f"{'':34} {'seconds':>8} {'MB/s':>7} {'faults':>7} {'ratio to C':>10}  goal")
    for name, seconds, fault_count, ratio, goal in rows:
        ratio_text = f"{ratio:10.3f}" if ratio else f"{'':10}"
        verdict = "" if goal is None else ("  met" if ratio <= float(goal.split()[1]) else "  NOT MET")
        print(f"{name:34} {seconds:8.4f} {mb / seconds:7.1f} {fault_count:7d} {ratio_text}  {goal or ''}{verdict}")
    speedup = one_med / four_med
    print(f"4 inputs of 10 MB: 1 thread {one_med:.3f} s, 4 threads {four_med:.3f} s: "
          f"{speedup:.2f} times the throughput (goal >= 3.5{', met' if speedup >= 3.5 else ', NOT MET'}); "
          f"the C call alone: {c_speedup:.2f} times")


if __name__ == "__main__":
    main()
