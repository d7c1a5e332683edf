// Records the addresses the program asks the desktop to open (QDesktopServices::openUrl)
// instead of opening them: http, https and file addresses, while the object lives.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    QList<QUrl> urls;

public slots:
    void record(const QUrl &url);
};
