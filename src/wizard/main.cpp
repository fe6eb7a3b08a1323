// polyforge: the wizard that turns an UnrealEd prefab into a mesh or a decoration.

#include "wizard/ProgramEntry.h"

int main(int argc, char** argv) {
    return polyforge::RunWizard(argc, argv);
}
