// The version and the fixed message of every result of vorek.h.
#include "vorek.h"

extern "C" {

int vorek_version_number(void) { return VOREK_VERSION_NUMBER; }

const char* vorek_version_string(void) { return VOREK_VERSION_STRING; }

const char* vorek_result_message(int result) {
    switch (result) {
        case VOREK_OK: return "";
        case VOREK_MORE_OUTPUT: return "More output space is needed.\n";
        case VOREK_E_GAP: return "Cannot compress this input: the format cannot mark where it ends.\n";
        case VOREK_E_ORDER: return " *** errir \n %x %x %x\n";
        case VOREK_E_SHAPE: return " magor error \n";
        case VOREK_E_WALK: return " **fatal DV error ** i = %d \n";
        case VOREK_E_LINK: return " TREE ERROR \n";
        case VOREK_E_ILLEGAL_TREE: return "Illegal tree!\n";
        case VOREK_E_CHECK: return "Assertion failed at %s line %d: %s\n";
        case VOREK_E_ARGUMENT: return "Invalid argument or call out of order.\n";
        case VOREK_E_MEMORY: return "Out of memory.\n";
        case VOREK_E_DST_SIZE: return "The destination buffer is too small.\n";
        default: return "Unknown result.\n";
    }
}

}  // extern "C"
