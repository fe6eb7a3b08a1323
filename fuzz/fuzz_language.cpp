// Fuzz target of the language file reader: reads the input as a language file, section by
// section, and looks every stored text up. The reader swallows its own errors, so any
// exception, crash, leak or hang is a finding.

#include "FuzzInput.h"
#include "support/Localization.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    using namespace polyforge;
    static const auto path = fuzz::InputPath(".lang");
    if (!fuzz::WriteInput(path, Data, Size))
        return 0;
    for (const char* form : {"FormMain", "FormCompile", "formmain"})
        ReadLanguageSection(path, form);
    (void)Localize("FormMain", "ButtonNext", "&Next >");
    (void)Localize("FormCompile", "MessageErrorCompile", "Line\\nTwo\\t\\\\");
    return 0;
}
