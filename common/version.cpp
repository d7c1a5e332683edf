#include "common/version.h"

#include <locale>
#include <sstream>
#include <vector>

namespace zeltolib {
namespace utils {

const CVersion MinVersion(0, 0, 0, 0);
const CVersion MaxVersion(CVersion::UnsetNumber, 0, 0, 0);

namespace {

// The dotted pieces of the text; empty pieces (consecutive, leading or trailing
// dots) are skipped.
std::vector<std::wstring> splitAtDots(const std::wstring &text)
{
    std::vector<std::wstring> pieces;
    std::wstring::size_type start = 0;
    while (start <= text.size()) {
        std::wstring::size_type dot = text.find(L'.', start);
        if (dot == std::wstring::npos)
            dot = text.size();
        if (dot > start)
            pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    return pieces;
}

// Reads the leading decimal number of a piece ("3rc1" gives 3). The classic locale
// keeps the reading independent of the user's number format. A piece that does not
// start with a number, or whose number is out of range, leaves the number alone.
void readNumber(const std::wstring &piece, std::int32_t &number)
{
    std::wistringstream stream(piece);
    stream.imbue(std::locale::classic());
    std::int32_t value = 0;
    stream >> value;
    if (!stream.fail())
        number = value;
}

} // namespace

CVersion::CVersion() = default;

CVersion::CVersion(const CVersion &other)
    : CVersionObject(other)
    , first(other.first)
    , second(other.second)
    , third(other.third)
    , fourth(other.fourth)
{
}

CVersion::CVersion(const std::wstring &text)
{
    Parse(text);
}

CVersion::CVersion(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    Set(a, b, c, d);
}

CVersion::~CVersion() = default;

CVersion &CVersion::operator=(const CVersion &other)
{
    CVersionObject::operator=(other);
    first = other.first;
    second = other.second;
    third = other.third;
    fourth = other.fourth;
    return *this;
}

void CVersion::Parse(const std::wstring &text)
{
    const std::vector<std::wstring> pieces = splitAtDots(text);
    if (pieces.empty() || pieces.size() > 4)
        return;

    first = second = third = fourth = 0;
    // Three pieces fill the first, second and fourth numbers: a.b.c is a.b.0.c.
    std::int32_t *const targets[4][4] = {
        { &first, nullptr, nullptr, nullptr },
        { &first, &second, nullptr, nullptr },
        { &first, &second, &fourth, nullptr },
        { &first, &second, &third, &fourth },
    };
    for (std::size_t i = 0; i < pieces.size(); ++i)
        readNumber(pieces[i], *targets[pieces.size() - 1][i]);

    for (std::int32_t *number : { &first, &second, &third, &fourth }) {
        if (*number < 0)
            *number = UnsetNumber;
    }
    set = true;
}

void CVersion::SetFromString(const std::wstring &text)
{
    set = false;
    first = second = third = fourth = 0;
    if (!text.empty())
        Parse(text);
}

void CVersion::Set(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    auto stored = [](std::int32_t value) { return value == -1 ? UnsetNumber : value; };
    first = stored(a);
    second = stored(b);
    third = stored(c);
    fourth = stored(d);
    set = true;
}

std::wstring CVersion::ToString() const
{
    auto text = [](std::int32_t value) {
        return value == UnsetNumber ? std::wstring(L"-1") : std::to_wstring(value);
    };
    return text(first) + L'.' + text(second) + L'.' + text(third) + L'.' + text(fourth);
}

bool CVersion::operator==(const CVersion &other) const
{
    if (!set || !other.set)
        return set == other.set;
    return first == other.first && second == other.second && third == other.third
        && fourth == other.fourth;
}

// Same test as comparing with MaxVersion, without depending on the order in which
// static objects of other files are built.
bool CVersion::isMaxVersion() const
{
    return set && first == UnsetNumber && second == 0 && third == 0 && fourth == 0;
}

bool CVersion::operator<(const CVersion &other) const
{
    if (!set && other.set)
        return true;
    if (isMaxVersion())
        return false;
    if (other.isMaxVersion())
        return true;
    // The fourth number is compared before the third.
    if (first != other.first)
        return first < other.first;
    if (second != other.second)
        return second < other.second;
    if (fourth != other.fourth)
        return fourth < other.fourth;
    return third < other.third;
}

bool CVersion::operator<=(const CVersion &other) const
{
    return *this < other || *this == other;
}

bool CVersion::operator>=(const CVersion &other) const
{
    return !(*this < other);
}

bool CVersion::Less(const std::shared_ptr<CVersionObject> &other) const
{
    const std::shared_ptr<CVersion> version = std::dynamic_pointer_cast<CVersion>(other);
    if (!version)
        return false;
    return *this < *version;
}

bool CVersion::Equals(const std::shared_ptr<CVersionObject> &other) const
{
    const std::shared_ptr<CVersion> version = std::dynamic_pointer_cast<CVersion>(other);
    if (!version)
        return IsEmpty();
    return *this == *version;
}

} // namespace utils
} // namespace zeltolib
