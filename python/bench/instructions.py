"""One action of the benchmark, for counting its instructions under
callgrind (python/bench/instructions.sh runs it):

    python3 instructions.py LIBRARY STREAM SIZE setup|c|decompress|file

`setup` loads everything and stops; each other action does the same, then
decompresses STREAM (SIZE bytes decoded) once: by the C library's one-shot
call into a buffer of the bound, by vorek.decompress, or by VorekFile in
64 KiB reads.  An action's count less setup's is the count of its work.
"""
import ctypes
import sys

import vorek

library, stream_path, size, action = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
lib = ctypes.CDLL(library)
lib.vorek_decompress.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                                 ctypes.POINTER(ctypes.c_size_t)]
lib.vorek_decompress_bound.argtypes = [ctypes.c_size_t]
lib.vorek_decompress_bound.restype = ctypes.c_size_t
libc = ctypes.CDLL(None)
libc.malloc.argtypes = [ctypes.c_size_t]
libc.malloc.restype = ctypes.c_void_p
libc.free.argtypes = [ctypes.c_void_p]
with open(stream_path, "rb") as f:
    stream = f.read()
got = ctypes.c_size_t()
n = 0
f = vorek.open(stream_path)  # opened in every action, so that setup holds its cost

if action == "c":
    capacity = lib.vorek_decompress_bound(len(stream))
    dst = libc.malloc(capacity)
    lib.vorek_decompress(stream, len(stream), dst, capacity, ctypes.byref(got))
    libc.free(dst)
    n = got.value
elif action == "decompress":
    n = len(vorek.decompress(stream))
elif action == "file":
    while True:
        chunk = f.read(65536)
        if not chunk:
            break
        n += len(chunk)
elif action != "setup":
    sys.exit(f"unknown action {action}")
if action != "setup" and n != size:
    sys.exit(f"{action}: {n} bytes, not {size}")
