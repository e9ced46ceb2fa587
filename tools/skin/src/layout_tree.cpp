/*
 * Loads an XML layout file into a tree of Nodes for the preview drawer. Reader walks the XML once,
 * keeping a stack of pointers to the open parents; Window, Font and Default elements record the
 * window size, fonts and per-tag default attributes, and Include reads another file with a fresh
 * Reader but keeps only its defaults. After the main file is read, one control becomes the root
 * and missing attributes are filled from the defaults throughout the tree. Any unreadable file or
 * XML error prints a message and exits with status 1.
 */
#include "layout_tree.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>

namespace skin {
namespace {

// dir is the folder every file name is relative to, including Include sources.
struct Reader {
    QString dir;
    Layout layout;
    // Tag name to its default attributes, name to value.
    QMap<QString, QMap<QString, QString>> defaults;

    // top is false for included files; their reader's layout is thrown away, so an included file
    // contributes only its Default elements.
    void ReadFile(const QString& file, bool top) {
        QFile f(dir + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly)) Fail(file, QStringLiteral("cannot open"));
        QXmlStreamReader xml(&f);
        QVector<Node*> stack;
        // holder is a stand-alone parent for the top-level elements; the stack is never empty
        // while reading.
        Node holder;
        stack.push_back(&holder);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                Node node;
                node.tag = xml.name().toString();
                for (const auto& a : xml.attributes()) {
                    node.attrs.insert(a.name().toString(), a.value().toString());
                }
                // The second argument is ignored by Header, so header elements are recognised at
                // any depth.
                if (!Header(node, stack.size() == 1 && top)) {
                    stack.back()->children.push_back(node);
                    stack.push_back(&stack.back()->children.back());
                    continue;
                }
                // The null entry gives the header's end element something to pop, keeping the
                // stack in step with the nesting.
                stack.push_back(nullptr);  // header element: nothing nests in it
            } else if (xml.isEndElement()) {
                stack.pop_back();
            }
            // Keep the pointers valid: children vectors only grow at the top.
        }
        if (xml.hasError()) Fail(file, xml.errorString());
        if (!top) return;
        // The last top-level element wins: a Window gives its first child, and any other element
        // becomes the root itself.
        for (Node& child : holder.children) {
            if (child.tag == QLatin1String("Window")) {
                if (!child.children.isEmpty()) layout.root = child.children.front();
            } else {
                layout.root = child;
            }
        }
        // Run after the whole file, so Default elements placed after the controls still apply.
        ApplyDefaults(layout.root);
    }

    // Window, Font, Default and Include configure the layout; answers whether
    // the element was one of them (and so is not part of the control tree).
    bool Header(const Node& node, bool) {
        if (node.tag == QLatin1String("Window")) {
            // "400,300" gives QSize(400, 300); any other count of parts leaves the size as it was.
            const QStringList wh = node.Attr("size").split(QLatin1Char(','));
            if (wh.size() == 2) layout.size = QSize(wh[0].toInt(), wh[1].toInt());
            // Window answers false so it stays in the tree, where ReadFile finds its first child.
            return false;
        }
        if (node.tag == QLatin1String("Font")) {
            FontSpec font_spec{node.Attr("size", "15").toInt(), node.Flag("bold", false)};
            // A missing id falls back to the number of fonts so far: after explicit ids 0 and 5,
            // an unnumbered font gets 2, and a clash replaces the earlier font.
            const int id = node.Attr("id", QString::number(layout.fonts.size())).toInt();
            layout.fonts.insert(id, font_spec);
            if (node.Flag("default", false)) layout.defaultFont = id;
            return true;
        }
        if (node.tag == QLatin1String("Default")) {
            // A later Default for the same tag replaces the earlier set whole, not attribute by
            // attribute.
            defaults[node.Attr("name")] = ParseAttributeList(node.Attr("value"));
            return true;
        }
        if (node.tag == QLatin1String("Include")) {
            Reader inner{dir, {}, {}};
            inner.ReadFile(node.Attr("source"), false);
            // Defaults from the included file overwrite same-named ones read so far.
            for (auto it = inner.defaults.begin(); it != inner.defaults.end(); ++it) {
                defaults[it.key()] = it.value();
            }
            return true;
        }
        return false;
    }

    void ApplyDefaults(Node& node) {
        const auto it = defaults.find(node.tag);
        if (it != defaults.end()) {
            for (auto a = it->begin(); a != it->end(); ++a) {
                // An attribute written on the node always beats the default.
                if (!node.attrs.contains(a.key())) node.attrs.insert(a.key(), a.value());
            }
        }
        for (Node& child : node.children) ApplyDefaults(child);
    }

    [[noreturn]] static void Fail(const QString& file, const QString& why) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(why));
        std::exit(1);
    }
};

}  // namespace

QMap<QString, QString> ParseAttributeList(const QString& text) {
    // Matches name="value" pairs, ignoring anything between them; values cannot contain a double
    // quote. 'w="20" bold="true"' gives w = 20 and bold = true, and a repeated name keeps its last
    // value.
    static const QRegularExpression re(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*\"([^\"]*)\""));
    QMap<QString, QString> out;
    for (auto m = re.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        out.insert(match.captured(1), match.captured(2));
    }
    return out;
}

Layout LoadLayout(const QString& dir, const QString& file) {
    Reader reader{dir, {}, {}};
    reader.ReadFile(file, true);
    return reader.layout;
}

}  // namespace skin
