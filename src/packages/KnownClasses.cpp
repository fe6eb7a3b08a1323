// The table of known classes: made once, on first use, from the lists of the units that
// define the classes; constant afterwards.

#include "packages/DefinitionObjects.h"
#include "packages/PackageObject.h"
#include "packages/TextureObjects.h"
#include "support/TextCase.h"

#include <vector>

namespace polyforge {

namespace {

const std::vector<TUTKnownClass>& KnownClasses() {
    static const std::vector<TUTKnownClass> table = [] {
        std::vector<TUTKnownClass> classes = TextureClasses();
        const std::vector<TUTKnownClass> definitions = DefinitionClasses();
        classes.insert(classes.end(), definitions.begin(), definitions.end());
        return classes;
    }();
    return table;
}

} // namespace

TUTObjectClass GetUTObjectClass(const std::string& ClassName) {
    for (const TUTKnownClass& entry : KnownClasses())
        if (SameText(entry.ClassName, ClassName))
            return entry.ObjectClass;
    return &TUTObject::Create;
}

} // namespace polyforge
