#include "wizard/FormMain.h"

#include "WizardCredits.h"

namespace polyforge {

TCredits BuildCredits() {
    return {POLYFORGE_CREDIT_LINE1, POLYFORGE_CREDIT_LINE2, POLYFORGE_EMAIL};
}

} // namespace polyforge
