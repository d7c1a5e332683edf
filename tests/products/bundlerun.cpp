// Detects the suite bundle in a process of its own, for the case that ends the process: a
// missing version file. Prints every message box it answers ("box: <title>|<text>") and, when
// detection returns, the version read ("version: <version>").
//
//   bundlerun <source folder> <UI level> [<program with a payload>]
#include "install/selfextract.h"
#include "products/educationbundle.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testproductcontext.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 3 && app.arguments().size() != 4)
        return 3;
    if (app.arguments().size() == 4)
        CSelfExtract::createInstance(app.arguments().at(3));

    // A box that appears is answered, so that a wrong one shows in the output instead of
    // keeping the process waiting.
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([](QWidget *dialog) {
                          const auto *box = qobject_cast<QMessageBox *>(dialog);
                          printLine(QStringLiteral("box: %1|%2").arg(dialog->windowTitle(), box ? box->text() : QString()));
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});

    TestProductContext wizard;
    wizard.setUiLevel(app.arguments().at(2).toInt());
    EducationBundle bundle(app.arguments().at(1), &wizard);
    bundle.detect();
    printLine(QStringLiteral("version: ") + QString::fromStdWString(bundle.getProductVersion().ToString()));
    return 0;
}
