#pragma once
// Errors of the package reader. Failed opens and reads of the file itself are EInOutError
// (support/Errors.h); everything wrong with the bytes is an EUTPackage.

#include "support/Errors.h"

#include <string>

namespace polyforge {

// Root of the package reader's format errors; the table reader's wrapped error
// ("Exception processing package ...") is thrown as this class itself.
class EUTPackage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The byte cursor ran out: a value, table or object runs past the end of its data.
class EUTReadError : public EUTPackage {
public:
    using EUTPackage::EUTPackage;
};

// A count, offset, size, dimension or reference from the file that cannot be right.
class EUTInvalidData : public EUTPackage {
public:
    using EUTPackage::EUTPackage;
};

// An index into the name table outside the table ("List index out of bounds (%d)").
class EUTIndexError : public EUTPackage {
public:
    using EUTPackage::EUTPackage;
};

// One property could not be read: "Exception reading property %s". Detail keeps the
// message of the error underneath.
class EUTProperty : public EUTPackage {
public:
    EUTProperty(const std::string& Message, std::string DetailText)
        : EUTPackage(Message), FDetail(std::move(DetailText)) {}
    const std::string& Detail() const { return FDetail; }

private:
    std::string FDetail;
};

// A broken promise of the calling code, such as reading the properties of an object that
// was never read.
class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace polyforge
