// Built into test builds only, with VOREK_TEST_FAULTS: the first occurrence
// of one of these byte values reports a fault of the model, so that what
// the tools do with each fault can be shown.  No build that ships has it.
#include "model/model.h"

namespace vorek::detail {

bool forced_fault(CodeModel& m, int32_t b) {
    switch (b) {
        case 0xF1:
            fault_order(m.fault, 0x600, 0x800, 0x200);
            return true;
        case 0xF2:
            set_fault(m.fault, VOREK_E_SHAPE, " magor error \n");
            return true;
        case 0xF3:
            fault_walk(m.fault, 301);
            return true;
        case 0xF4:
            CHECK_THAT(m.fault, b != 0xF4, "forced by the test build", true);
            return false;
        default:
            return false;
    }
}

}  // namespace vorek::detail
