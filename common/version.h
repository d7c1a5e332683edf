// A version of up to four numbers, parsed from dotted text ("4.5.50938").
//
// Stored data depends on the exact rules here: a three-piece text a.b.c fills the
// first, second and fourth numbers; the fourth number is compared before the third;
// 2147483647 marks an unset number, prints as -1 and sorts as the largest number.
#pragma once

#include "common/versionobject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zeltolib {
namespace utils {

class CVersion : public CVersionObject
{
public:
    // The stored form of an unset number (written as -1).
    static constexpr std::int32_t UnsetNumber = 2147483647;

    CVersion();
    CVersion(const CVersion &other);
    explicit CVersion(const std::wstring &text);
    CVersion(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    ~CVersion() override;

    CVersion &operator=(const CVersion &other);

    // Reads dotted text; text with no number piece or more than four pieces leaves
    // the value as it was. Callers check the outcome with IsEmpty().
    void Parse(const std::wstring &text);
    // Clears the value, then parses non-empty text.
    void SetFromString(const std::wstring &text);
    // Stores four numbers (-1 meaning unset) and marks the value set.
    void Set(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

    std::wstring ToString() const override;

    bool operator==(const CVersion &other) const;
    bool operator<(const CVersion &other) const;
    bool operator<=(const CVersion &other) const;
    bool operator>=(const CVersion &other) const;

    bool Less(const std::shared_ptr<CVersionObject> &other) const override;
    bool Equals(const std::shared_ptr<CVersionObject> &other) const override;

    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
    std::int32_t fourth = 0;

private:
    bool isMaxVersion() const;
};

// The bottom of the version order: set, 0.0.0.0.
extern const CVersion MinVersion;
// The top of the version order: set, first number unset, the rest 0 (text -1.0.0.0).
extern const CVersion MaxVersion;

} // namespace utils
} // namespace zeltolib
