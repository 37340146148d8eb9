#pragma once
// A new widget under its parent with its object name, the name by which drivers and tests find it.

#include <QString>
#include <QWidget>
#include <utility>

template <class W, class... A> W* Benannt(QWidget* parent, const char* name, A&&... args) {
    auto* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
