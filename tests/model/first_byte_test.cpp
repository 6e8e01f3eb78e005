// The first byte of an input laid down at once (model/first_byte.cpp): for
// every byte value, the model byte for byte as the reference form of the
// update leaves it, and the step-by-step form wherever the model is not as
// model_init left it.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "model/first_byte.h"
#include "reference/reference.h"

using namespace vorek::detail;

namespace {

// The whole model after the first byte b, both ways, in one object, so
// that the links of the two compare as bytes.  `setup` changes the model
// after model_init, before either form runs.
template <typename Setup>
void expect_first_byte_as_reference(int b, bool lays_down, Setup setup) {
    auto m = std::make_unique<CodeModel>();
    model_init(*m);
    setup(*m);
    update_symbol_reference(*m, b);
    ASSERT_FALSE(failed(m->fault)) << b;
    auto reference = std::make_unique<CodeModel>(*m);
    model_init(*m);
    setup(*m);
    EXPECT_EQ(model_untouched(*m), lays_down) << b;
    update_symbol(*m, b);
    EXPECT_EQ(std::memcmp(reference.get(), m.get(), sizeof *m), 0) << "models differ after the first byte " << b;
}

TEST(FirstByte, EveryValueMatchesTheReference) {
    for (int b = 0; b < kByteValues; ++b) expect_first_byte_as_reference(b, true, [](CodeModel&) {});
}

// Models that model_untouched must tell from an untouched one: the update
// then takes the step-by-step form, still as the reference.
TEST(FirstByte, OtherStatesTakeTheStepByStepForm) {
    struct Case {
        const char* name;
        void (*setup)(CodeModel&);
    };
    const Case cases[] = {
        {"child-order shortcut off", [](CodeModel& m) { m.child_order_shortcut = false; }},
        {"one increment before", [](CodeModel& m) { increment_weight(m, m.leaf_of[7], 1); }},
        {"an exchange before", [](CodeModel& m) { increment_weight(m, m.leaf_of[200], 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b : {0, 1, 7, 128, 200, 255}) expect_first_byte_as_reference(b, false, c.setup);
    }
}

// After the first byte, the next first occurrences take the step-by-step
// form: a second byte on the laid-down model is as the reference's.
TEST(FirstByte, LaidDownModelGoesOnAsTheReference) {
    for (int b : {0, 1, 65, 254, 255}) {
        for (int next : {0, 2, 255}) {
            auto m = std::make_unique<CodeModel>();
            model_init(*m);
            update_symbol_reference(*m, b);
            update_symbol_reference(*m, next);
            auto reference = std::make_unique<CodeModel>(*m);
            model_init(*m);
            update_symbol(*m, b);
            update_symbol(*m, next);
            EXPECT_EQ(std::memcmp(reference.get(), m.get(), sizeof *m), 0) << b << " then " << next;
        }
    }
}

}  // namespace
