#pragma once
// The journeys' side of the probe loaded into the viewer: what is on the
// screen and where, so a click lands where a reader would click.
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

struct UiEntry {
    QString kind; // "window", "widget", "item", "tab", "action"
    QString className;
    QString objectName;
    QString text;
    QRect rect;    // screen coordinates
    QString flags; // c checked/current, e enabled, f focus, s selected, a active window
    QString owner; // the window's title; for an item, its path in the view
    bool has(char flag) const { return flags.contains(QLatin1Char(flag)); }
    QPoint centre() const { return rect.center(); }
};

class Probe {
public:
    // The socket the viewer's probe listens on (absolute path).
    explicit Probe(const QString& socket) : socket(socket) {}

    // What is visible now; empty when the viewer does not answer within `ms`.
    QList<UiEntry> snapshot(int ms = 5000) const;
    // The first entry `match` accepts, waited for up to `ms`.
    bool waitFor(const std::function<bool(const UiEntry&)>& match, int ms, UiEntry* found = nullptr) const;
    bool waitFor(const QString& kind, const QString& text, int ms, UiEntry* found = nullptr) const;
    // Triggers the viewer's action of that object name; for an action that no
    // menu or key offers. False when it is missing or disabled.
    bool trigger(const QString& action, int ms = 5000) const;

private:
    QByteArray ask(const QByteArray& request, int ms) const;
    QString socket;
};
