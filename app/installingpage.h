// What the wizard asks of the page that runs the installation before it lets Cancel end the
// run: while packages are being installed, the user must confirm.
#pragma once

class IInstallingPage
{
public:
    virtual ~IInstallingPage() = default;

    // False while the installation runs.
    virtual bool isNotInstalling() const = 0;
};
