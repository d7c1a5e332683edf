// What the licence dialog and the handwriting page read of a handwriting language pack:
// the language's locale code ("ar", "pt_BR") and its name in itself. The pack products
// implement it beside their product base.
#pragma once

#include <QString>

class ILanguagePack
{
public:
    virtual ~ILanguagePack() = default;

    virtual QString getCode() const = 0;
    virtual QString getNativeName() const = 0;
};
