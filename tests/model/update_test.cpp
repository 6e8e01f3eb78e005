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

}  // namespace
