// Any sequence of bytes fed to update_symbol, as they are or made by a
// program (input_program.h): the model must keep its list and tree
// invariants and the weights the update policy implies, checked from the
// links themselves rather than trusted, and the same bytes fed to
// update_symbol_reference must give the same model after every update.
//
// The comparison with update_symbol_reference runs after every byte; the
// full check of the invariants after each of the first bytes, where the
// tree changes most, at a stride after them, and after the last byte.  A
// fault that the invariants show but the comparison does not is one that
// both forms share, and such a fault stays in the model for the next check.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "in_memory.h"
#include "input_program.h"
#include "model/model.h"
#include "model_checks.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

// Bytes after each of which the invariants are checked, and the stride
// after them.
constexpr size_t kCheckedFirst = 64;
constexpr size_t kCheckStride = 16;
// Programs make at most this much: every byte costs a comparison of the two
// models, about 2 microseconds.  The model has no windows or buffers to
// cross; what long input gives it, deep trees, the grown model target gives
// at once.
constexpr size_t kModelLimit = size_t{1} << 16;

void check_all(CodeModel& m, const int64_t* occurrences, int64_t coded) {
    check_weight_list(m);
    check_tree(m);
    check_policy(m, occurrences, coded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    const Bytes data = input_data(input, input_size, kModelLimit);
    static auto fast_model = std::make_unique<CodeModel>();
    static auto reference_model = std::make_unique<CodeModel>();
    CodeModel& fast = *fast_model;
    CodeModel& reference = *reference_model;
    model_init(fast);
    model_init(reference);
    int64_t occurrences[256] = {};
    check_all(fast, occurrences, 0);
    const size_t size = data.size();
    for (size_t i = 0; i < size; ++i) {
        update_symbol(fast, data[i]);
        if (failed(fast.fault)) fuzz_fault("update_symbol", fast.fault.code, fast.fault.text);
        update_symbol_reference(reference, data[i]);
        if (failed(reference.fault)) fuzz_fault("update_symbol_reference", reference.fault.code, reference.fault.text);
        ++occurrences[data[i]];
        require_same_model(fast, reference, "update_symbol and update_symbol_reference leave different models");
        const size_t coded = i + 1;
        if (coded <= kCheckedFirst || coded % kCheckStride == 0 || coded == size)
            check_all(fast, occurrences, static_cast<int64_t>(coded));
    }
    return 0;
}
