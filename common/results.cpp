// The versions and the texts of every result of vorek.h.
#include "vorek.h"

extern "C" {

// The macro's value is fixed when this source is compiled, so a program can compare it with the
// macro in the header it was built with.
int vorek_version_number(void) { return VOREK_VERSION_NUMBER; }

const char* vorek_version_string(void) { return VOREK_VERSION_STRING; }

int vorek_lib_version_number(void) { return VOREK_LIB_VERSION_NUMBER; }

const char* vorek_lib_version_string(void) { return VOREK_LIB_VERSION_STRING; }

// Returns string literals, which the caller must not free or change. Conversions such as %x stay
// unfilled, since a result code carries no values; print the text as a string, not as a format.
// The filled-in form is the one that common/fault.cpp builds in a Fault.
const char* vorek_result_message(int result) {
    switch (result) {
        case VOREK_OK: return "";
        case VOREK_MORE_OUTPUT: return "More output space is needed.\n";
        case VOREK_E_GAP: return "Cannot compress this input: the format cannot mark where it ends.\n";
        // Same wording and spacing as fault_order writes, so a change to one needs the same change
        // in the other.
        case VOREK_E_ORDER: return " *** errir \n %x %x %x\n";
        case VOREK_E_SHAPE: return " magor error \n";
        case VOREK_E_WALK: return " **fatal DV error ** i = %d \n";
        case VOREK_E_LINK: return " TREE ERROR \n";
        case VOREK_E_ILLEGAL_TREE: return "Illegal tree!\n";
        case VOREK_E_CHECK: return "Assertion failed at %s line %d: %s\n";
        case VOREK_E_ARGUMENT: return "Invalid argument or call out of order.\n";
        case VOREK_E_MEMORY: return "Out of memory.\n";
        case VOREK_E_DST_SIZE: return "The destination buffer is too small.\n";
        // The parameter is a plain int, so a value outside the enumeration can arrive; it still
        // gets a text, not null.
        default: return "Unknown result.\n";
    }
}

// One line each, for people and for bindings that raise them as errors.
const char* vorek_result_text(int result) {
    // Unlike vorek_result_message, these have no conversions and no line ends, and success gives
    // words instead of an empty string. A new result needs a case in both switches, or it falls to
    // the default.
    switch (result) {
        case VOREK_OK: return "no error";
        case VOREK_MORE_OUTPUT: return "more output space is needed";
        case VOREK_E_GAP: return "the format cannot mark where this input ends";
        case VOREK_E_ORDER: return "model fault: an increment would break the weight order";
        case VOREK_E_SHAPE: return "model fault: a first occurrence ended in the wrong shape";
        case VOREK_E_WALK: return "model fault: the child-order walk ran away";
        case VOREK_E_LINK: return "model fault: a broken parent link";
        case VOREK_E_ILLEGAL_TREE: return "the decoder's walk met an absent node";
        case VOREK_E_CHECK: return "an internal check failed";
        case VOREK_E_ARGUMENT: return "invalid argument or call out of order";
        case VOREK_E_MEMORY: return "out of memory";
        case VOREK_E_DST_SIZE: return "the destination buffer is too small";
        default: return "unknown result";
    }
}

}  // extern "C"
