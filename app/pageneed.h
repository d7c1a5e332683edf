// What the wizard asks of a page before it shows it: whether the page applies to this run.
// A page that does not answer is always shown.
#pragma once

class IPageNeed
{
public:
    virtual ~IPageNeed() = default;

    virtual bool isPageNeeded() const = 0;
};
