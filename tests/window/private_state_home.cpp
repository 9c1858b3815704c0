/*
 * Gives the test program one PrivateStateHome without any test calling for it.
 */
#include "tests/private_state_home.h"

namespace {
// Static lifetime, so it is destroyed only after main returns.
const PrivateStateHome state_home;
}
