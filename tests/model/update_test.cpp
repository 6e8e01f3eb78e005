// The fast update against the reference: update_symbol leaves the model
// byte for byte, and field by field, as update_symbol_reference does.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/fused_update.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

TEST(Update, UpdateLeavesTheSameModel) {
    auto reference = std::make_unique<CodeModel>();
    std::mt19937 rng(7);
    std::vector<Bytes> inputs = sample_inputs();
    inputs.push_back(generated(rng, 256, 300000, true));  // long past the last first occurrence
    for (const Bytes& input : inputs) {
        // The reference model is rebuilt up to each checkpoint; checkpoints
        // are dense at the start, where first occurrences cluster.
        model_init(model);
        std::vector<size_t> checkpoints;
        for (size_t i = 0; i < input.size(); i += i < 2048 ? 61 : 997) checkpoints.push_back(i);
        if (!input.empty()) checkpoints.push_back(input.size() - 1);
        std::vector<std::unique_ptr<CodeModel>> snapshots;
        size_t next = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol_reference(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                snapshots.push_back(std::make_unique<CodeModel>(model));
                while (next < checkpoints.size() && checkpoints[next] == i) ++next;
            }
        }
        model_init(model);
        next = 0;
        size_t snap = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(model, input[i]);
            if (next < checkpoints.size() && checkpoints[next] == i) {
                ASSERT_EQ(std::memcmp(snapshots[snap].get(), &model, sizeof model), 0)
                    << "models differ after byte " << i << " of an input of " << input.size();
                ++snap;
                while (next < checkpoints.size() && checkpoints[next] == i) ++next;
            }
        }
    }
}

TEST(Update, UpdateMatchesReferenceFieldByField) {
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    for (const Bytes& input : all) {
        model_init(*fast);
        model_init(*reference);
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(*fast, input[i]);
            update_symbol_reference(*reference, input[i]);
            // Every byte while values are unseen; then now and then.
            if (reference->unseen_count != 0 || i % 211 == 0 || i + 1 == input.size()) {
                ASSERT_TRUE(same_model(*fast, *reference)) << "after byte " << i << " of an input of " << input.size();
            }
        }
        ASSERT_EQ(reference->fault.code, VOREK_OK) << reference->fault.text;
    }
}

// First occurrences in many orders, with repeats between them of several
// kinds: the subtree of the unseen values, where the ramp and the top-up
// climb, takes its shape from the order of the first occurrences and from
// what came between them.  Field by field after every byte.
TEST(Update, FirstOccurrencesInManyOrdersMatchReference) {
    struct Case {
        const char* name;
        int repeats;       // at most this many bytes after each first occurrence
        bool same_value;   // those bytes repeat the new value, else any seen one
        int order;         // all_values' order of the first input
    };
    const Case cases[] = {
        {"in order, none between", 0, false, 0},       {"descending, one seen value between", 1, false, 1},
        {"strided, a run of the new value", 30, true, 2}, {"shuffled, up to 8 seen values", 8, false, 3},
        {"shuffled, up to 60 seen values", 60, false, 4}, {"shuffled, a run of the new value", 300, true, 5},
    };
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    std::mt19937 rng(27);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int t = 0; t < 4; ++t) {
            // The case's order first, then shuffled ones.
            const Bytes order = all_values(rng, t == 0 ? c.order : 3);
            Bytes input;
            for (size_t i = 0; i < order.size(); ++i) {
                input.push_back(order[i]);
                for (int k = c.repeats ? static_cast<int>(rng() % (c.repeats + 1)) : 0; k > 0; --k)
                    input.push_back(c.same_value ? order[i] : order[rng() % (i + 1)]);
            }
            model_init(*fast);
            model_init(*reference);
            for (size_t i = 0; i < input.size() && reference->unseen_count != 0; ++i) {
                update_symbol(*fast, input[i]);
                update_symbol_reference(*reference, input[i]);
                ASSERT_TRUE(same_model(*fast, *reference)) << "after byte " << i << " of an input of " << input.size();
            }
            ASSERT_EQ(reference->fault.code, VOREK_OK) << reference->fault.text;
        }
    }
}

}  // namespace
