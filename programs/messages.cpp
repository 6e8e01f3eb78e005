/*
 * Maps a library result to the stream for its text and the exit status; any result not listed,
 * even VOREK_OK, gives status 255 on stderr.
 */
#include "messages.h"

#include "vorek.h"

FailureReport report_of(int result) {
    switch (result) {
        case VOREK_E_GAP: return {false, exit_status::gap};
        case VOREK_E_ORDER: return {true, exit_status::order_error};
        case VOREK_E_SHAPE: return {true, exit_status::shape_error};
        case VOREK_E_WALK: return {true, exit_status::walk_error};
        case VOREK_E_LINK: return {true, exit_status::link_error};
        case VOREK_E_ILLEGAL_TREE: return {false, exit_status::illegal_tree};
        default: return {false, exit_status::assertion};  // a failed check, or a misuse that is one
    }
}
