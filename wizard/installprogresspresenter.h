// The widgets of the installation page that tell where the installation is: the phase's
// caption, the progress bar, the status text, the picture beside it (the animated progress
// circle, after a failure the failure picture) and the text of the installer's running
// action. The page and its install chain show everything through this object.
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QProgressBar;
class QWidget;

class InstallProgressPresenter
{
public:
    // The widgets become children of page.
    explicit InstallProgressPresenter(QWidget *page);
    InstallProgressPresenter(const InstallProgressPresenter &) = delete;
    InstallProgressPresenter &operator=(const InstallProgressPresenter &) = delete;

    // Lays the widgets out on the page: caption and bar over the picture and the status,
    // the action text under the status.
    QGridLayout *buildLayout();

    // The status text; with a caption the caption and a fresh bar of that maximum are
    // shown, without one both are hidden.
    void setPhase(const QString &caption, const QString &status, int maximum);
    void setStatus(const QString &text);
    // Sets the status text and makes sure it is visible.
    void showStatus(const QString &text);

    void showActionText(const QString &text);
    void clearActionText();
    void hideActionText();

    // The bar of the install step moves by whole steps and shows no percentage.
    void hidePercentage();
    void advance(int units);
    void fillBar();

    // The failure view: caption, a full bar, the message and the failure picture.
    void showFailure(const QString &caption, const QString &message);
    // The cancelled view: the status, no action text and the failure picture.
    void showCancelled(const QString &status);

    QLabel *captionLabel() const { return m_captionLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    QLabel *infoLabel() const { return m_infoLabel; }

private:
    void showFailurePicture();

    QWidget *m_page;
    QLabel *m_captionLabel;
    QProgressBar *m_progressBar;
    QLabel *m_statusLabel;
    QLabel *m_pictureLabel;
    QLabel *m_infoLabel;
};
