// The code table (code_table.h) follows the tree through every update.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "model/code_table.h"
#include "tests/shortcut_support.h"

using namespace vorek::detail;
using namespace vt;

namespace {

// With the code table kept, both forms of the update keep it in step with
// the tree at every byte, through first occurrences, runs and random
// bytes, and the model is otherwise the same as without it.
TEST(CodeTable, CodeTableFollowsEveryUpdate) {
    auto fast = std::make_unique<CodeModel>();
    auto reference = std::make_unique<CodeModel>();
    auto plain = std::make_unique<CodeModel>();
    std::vector<Bytes> all = inputs();
    all.push_back(long_inputs()[3]);
    for (const Bytes& input : all) {
        model_init(*fast);
        model_init(*reference);
        model_init(*plain);
        for (CodeModel* m : {fast.get(), reference.get()}) {
            table_build(*m);
            m->keep_table = true;
            ASSERT_TRUE(table_follows_tree(*m));
        }
        for (size_t i = 0; i < input.size(); ++i) {
            update_symbol(*fast, input[i]);
            update_symbol_reference(*reference, input[i]);
            update_symbol(*plain, input[i]);
            ASSERT_TRUE(table_follows_tree(*fast)) << "after byte " << i << " of an input of " << input.size();
            ASSERT_TRUE(table_follows_tree(*reference)) << "after byte " << i << " of an input of " << input.size();
        }
        ASSERT_TRUE(same_model(*fast, *plain)) << "input of " << input.size();
        ASSERT_TRUE(same_model(*reference, *plain)) << "input of " << input.size();
    }
}

}  // namespace
