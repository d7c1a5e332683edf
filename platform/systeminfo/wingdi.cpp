/*
 * Screen device contexts kept as handle-table objects. GetDC adds a new one on each call, and only
 * for the whole screen. GetDeviceCaps reads its dots per inch, and ReleaseDC removes it from the
 * table.
 */
#include "platform/wingdi.h"

#include "platform/kernel/handletable.h"
#include "platform/machinefacts.h"

using Platform::HandleTable;

namespace {

class ScreenDeviceContext : public Platform::KernelObject
{
public:
    // The resolution does not change while a context is held.
    const int dotsPerInch = Platform::MachineFacts::value(QStringLiteral("screenDpi")).toInt(96);
};

} // namespace

HDC GetDC(HWND window)
{
    // Only the screen (a null window) has a device context here.
    if (window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return static_cast<HDC>(HandleTable::add(std::make_shared<ScreenDeviceContext>()));
}

int ReleaseDC(HWND, HDC deviceContext)
{
    // A handle that is not a screen context, one already released included, gives 0.
    if (!HandleTable::findAs<ScreenDeviceContext>(deviceContext))
        return 0;
    return HandleTable::remove(deviceContext) ? 1 : 0;
}

int GetDeviceCaps(HDC deviceContext, int index)
{
    const std::shared_ptr<ScreenDeviceContext> context = HandleTable::findAs<ScreenDeviceContext>(deviceContext);
    // Only LOGPIXELSX and LOGPIXELSY are answered, both with the same value; every other index
    // gives 0.
    if (!context || (index != LOGPIXELSX && index != LOGPIXELSY))
        return 0;
    return context->dotsPerInch;
}
