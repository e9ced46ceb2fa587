// A layout file read into a plain tree for previews: elements with their
// attributes (class defaults applied), the window's size and fonts.
#pragma once

#include <QMap>
#include <QRectF>
#include <QString>
#include <QVector>

namespace skin {

struct Node {
    QString tag;
    QMap<QString, QString> attrs;
    QVector<Node> children;
    QRectF rect;  // set by the preview's layout pass

    QString Attr(const QString& name, const QString& fallback = QString()) const {
        return attrs.value(name, fallback);
    }
    bool Flag(const QString& name, bool fallback) const {
        return attrs.contains(name) ? attrs.value(name) == QLatin1String("true") : fallback;
    }
};

struct FontSpec {
    int pixelSize = 15;
    bool bold = false;
};

struct Layout {
    QSize size;                 // window size; empty for a row template
    QMap<int, FontSpec> fonts;  // by id
    int defaultFont = 0;
    Node root;  // the window's one container, or the template's root
};

// Reads dir/file, following Include elements and applying Default values
// to every element of the named class. Exits the program on a parse error.
Layout LoadLayout(const QString& dir, const QString& file);

// Parses an attribute list such as `width="10" showbutton1="false"`.
QMap<QString, QString> ParseAttributeList(const QString& text);

}  // namespace skin
