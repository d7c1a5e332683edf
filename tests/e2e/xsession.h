// A private X server for the end-to-end runs: Xvfb on a display number it picks itself
// (-displayfd), and the X tools a person's hands and eyes are replaced by: xdotool types and
// presses keys in the program's real window, xwd takes the window's picture (ImageMagick's
// convert writes it as PNG), and tesseract reads the text of a part of such a picture. The
// close button of a title bar is pressed through the X protocol itself.
// Everything runs as separate processes on this display only; destruction ends the server.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // False when the server or one of the tools is missing or does not start; errorString
    // says which.
    bool start();
    QString errorString() const { return m_error; }
    QString display() const { return m_display; }

    // The visible top-level windows of the process pid (none when it has no window).
    QStringList windowsOf(qint64 pid) const;
    // Waits up to timeoutMs for a visible window of pid; empty when none came.
    QString waitForWindow(qint64 pid, int timeoutMs) const;
    // Waits up to timeoutMs for a visible window of pid other than known (a dialog over it).
    QString waitForWindowBeside(qint64 pid, const QString &known, int timeoutMs) const;
    // Presses the close button of the window's title bar: the message a window manager then
    // sends to the window's program (there is no window manager on this display).
    bool closeWindow(const QString &window) const;
    // Gives window the keyboard focus, then presses each key combination ("alt+n", "space",
    // "Tab") in turn, as a person would.
    bool keys(const QString &window, const QStringList &combinations) const;
    // Types text into the focused widget of window, character by character.
    bool type(const QString &window, const QString &text) const;
    // Puts another program's window over the whole screen (as a person's other work would
    // lie over the installer); it goes with the session.
    bool coverScreen();
    // The top-level windows from the topmost down.
    QStringList stackingOrder() const;
    // The covering window's id; empty before coverScreen.
    QString coverWindow() const { return m_coverWindow; }

    // The window's picture as xwd writes it; empty on failure.
    QByteArray grab(const QString &window) const;
    // Waits until the window's picture differs from previous and then stays the same for
    // two looks in a row (a page that has been drawn); returns that picture, or the last one
    // taken when timeoutMs passes first.
    QByteArray waitForSettledChange(const QString &window, const QByteArray &previous, int timeoutMs) const;
    // Writes an xwd picture as a PNG file.
    bool savePng(const QByteArray &xwd, const QString &path) const;
    // The text tesseract reads in area of the PNG file (scaled up first), lines joined by "\n":
    // as one block of text, or as scattered words (buttons in a row: scaled further and made
    // black on white, so that small and greyed captions are read too); language names
    // tesseract's model ("eng", "deu", "heb").
    enum class Layout { Block, Scattered };
    QString readText(const QString &png, const QRect &area, Layout layout = Layout::Block,
                     const QString &language = QStringLiteral("eng")) const;

private:
    QString runTool(const QString &program, const QStringList &arguments, int timeoutMs = 20000,
                    const QByteArray &input = QByteArray(), bool *ok = nullptr) const;
    QByteArray runToolRaw(const QString &program, const QStringList &arguments, bool *ok) const;

    QProcess m_server;
    QProcess m_cover;
    QString m_coverWindow;
    QString m_display;
    QString m_error;
};
