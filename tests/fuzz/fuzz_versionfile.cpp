// The suite's version file, an XML document whose root element carries the release in its
// "Version" attribute. Any file gives a version: the one it names, or 1.0.0.0.

#include "fuzzsupport.h"

#include "common/boundedxml.h"
#include "products/educationbundle.h"

#include <QBuffer>
#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QByteArray text = FuzzSupport::bytes(data, size);
    const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/version.xml");
    FuzzSupport::writeFile(path, text);

    const zeltolib::utils::CVersion version = EducationBundle::readVersionFile(path);
    // What the bounded reader refuses gives the default release.
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QDomDocument document;
    if (!BoundedXml::setContent(&document, &device)) {
        FUZZ_CHECK(document.documentElement().isNull());
        FUZZ_CHECK(version.ToString() == L"1.0.0.0");
    }
    return 0;
}
