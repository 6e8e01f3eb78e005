#!/usr/bin/env bash
# check_exports.sh NM SHARED_LIBRARY HEADER MAP: the shared library exports
# exactly the functions that the header declares, each under a version
# node of the map, and those of 1.0.0 still under VOREK_1, so that programs
# linked against libvorek.so.1 1.0.0 keep finding them.
set -euo pipefail
nm=$1 lib=$2 header=$3 map=$4
declared=$(grep -E '^VOREK_API ' "$header" | grep -oE 'vorek_[a-z0-9_]+\(' | tr -d '(' | sort)
exported=$("$nm" -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sed 's/@.*//' | sort)
if [ "$declared" != "$exported" ]; then
    echo "declared and exported functions differ:"
    diff <(echo "$declared") <(echo "$exported") || true
    exit 1
fi
first="vorek_compress vorek_compress_bound vorek_decode vorek_decode_end vorek_decoder_create
vorek_decoder_fault vorek_decoder_free vorek_decoder_reset vorek_decompress vorek_decompress_bound
vorek_encode vorek_encode_end vorek_encoder_create vorek_encoder_fault vorek_encoder_free
vorek_encoder_reset vorek_result_message vorek_version_number vorek_version_string"
for name in $first; do
    if ! "$nm" -D --defined-only "$lib" | grep -q " $name@@VOREK_1\$"; then
        echo "$name is not exported as $name@@VOREK_1"
        exit 1
    fi
done
unversioned=$("$nm" -D --defined-only "$lib" | awk '$2 == "T" && $3 !~ /@@VOREK_1(\.[0-9]+)?$/ { print $3 }')
if [ -n "$unversioned" ]; then
    echo "exported without a version of $(basename "$map"): $unversioned"
    exit 1
fi
echo "$(echo "$exported" | wc -l) functions exported, as declared, 1.0.0's under VOREK_1"
