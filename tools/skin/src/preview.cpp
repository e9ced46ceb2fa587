// Rough pictures of the layouts: a small layout pass (fixed sizes, padding,
// inset, child padding, float positions, stretching of the rest) and a
// painter for backgrounds, images, texts and borders. Sample rows, tree nodes
// and texts stand in for what the program fills in, so each window can be
// looked at in its working state. This is a check of the skin, not the kit.
#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <functional>

#include "canvas.h"
#include "images.h"
#include "layout_tree.h"

namespace skin {
namespace {

// Parses "x1,y1,x2,y2" as two corners, not as x,y,width,height: "0,5,40,22" gives a rectangle at
// (0,5) that is 40 wide and 17 high. Any count of parts other than four gives an empty QRectF, so
// a float child with such a pos ends up zero-sized at its parent's top-left.
QRectF Rect4(const QString& text) {
    const QStringList v = text.split(QLatin1Char(','));
    if (v.size() != 4) return {};
    return QRectF(QPointF(v[0].toDouble(), v[1].toDouble()),
                  QPointF(v[2].toDouble(), v[3].toDouble()));
}

// Reads hex with alpha first, because QColor::fromRgba takes ARGB, so "#FFE8F4FF" is opaque. Text
// that does not parse, including empty text, gives an invalid QColor, and callers test isValid()
// to mean "no colour set".
QColor Colour(const QString& text) {
    bool ok = false;
    const uint v = QString(text).remove(QLatin1Char('#')).toUInt(&ok, 16);
    return ok ? QColor::fromRgba(v) : QColor();
}

// Place stacks the children of these tags top to bottom, and those of IsHorizontal left to right.
// Any other tag lays its children over the same inner rectangle through Fit.
bool IsVertical(const QString& tag) {
    return tag == "VerticalLayout" || tag == "Menu" || tag == "TreeView";
}
bool IsHorizontal(const QString& tag) {
    return tag == "HorizontalLayout" || tag == "ListHeader" || tag == "TrackListElement";
}
// List tags place their rows at fixed heights, take sample rows from the Scene, and have row lines
// drawn after their children.
bool IsList(const QString& tag) { return tag == "TrackList" || tag == "List"; }

// What the program would put into a window, by control name.
struct Scene {
    // Each entry overrides the "visible" attribute of the element with that name. Names the layout
    // lacks are ignored.
    QMap<QString, bool> visible;
    QMap<QString, bool> selected;
    QMap<QString, QString> text;
    // The part before the first dot must equal an element's name, and the rest becomes the
    // attribute name.
    QMap<QString, QString> attrs;              // "name.attr" -> value
    // Each row's cells fill the Label children of the template's root in order.
    QMap<QString, QVector<QStringList>> rows;  // list name -> cell texts per row
    // One template file serves every list in the scene that has rows.
    QString rowTemplate;
    // Each entry needs all four fields. Depth is indented 20 px per level, and selected is "1".
    QVector<QStringList> treeNodes;  // depth, text, image, selected
    QString hotItem;                 // a menu element drawn hot
};

// Holds references to the layout and the scene, so both must outlive the Previewer. The image
// cache lasts across Draw calls.
class Previewer {
  public:
    Previewer(QString dir, const Layout& layout, const Scene& scene)
        : dir_(std::move(dir)), layout_(layout), scene_(scene) {}

    // Apply must run before Place because it adds rows and sets visibility that placement depends
    // on, and Paint needs the rectangles that Place stores.
    QImage Draw(QSize size) {
        QImage image = NewImage(size.width(), size.height(), QColor(0xd8, 0xdc, 0xe0));
        QPainter p(&image);
        Prepare(p);
        // Works on a copy, so the loaded layout stays unchanged and Draw can run again.
        Node root = layout_.root;
        Apply(root);
        Place(root, QRectF(QPointF(0, 0), QSizeF(size)));
        Paint(p, root);
        return image;
    }

  private:
    // Scene values overwrite what the layout file says. Rows and tree nodes are added after the
    // children loop, so they do not get scene overrides themselves.
    void Apply(Node& node) {
        const QString name = node.Attr("name");
        if (!name.isEmpty()) {
            if (scene_.visible.contains(name)) {
                node.attrs["visible"] = scene_.visible[name] ? "true" : "false";
            }
            if (scene_.selected.contains(name)) {
                node.attrs["selected"] = scene_.selected[name] ? "true" : "false";
            }
            if (scene_.text.contains(name)) node.attrs["text"] = scene_.text[name];
            // Matching needs the dot, so "btn" does not pick up "btnOther.x".
            // "labelProgress.foreimage" sets foreimage on the element named labelProgress.
            for (auto it = scene_.attrs.begin(); it != scene_.attrs.end(); ++it) {
                if (it.key().startsWith(name + '.'))
                    node.attrs[it.key().mid(name.size() + 1)] = it.value();
            }
            // Paint is the only reader of this marker.
            if (name == scene_.hotItem) node.attrs["__hot"] = "true";
        }
        for (Node& c : node.children) Apply(c);
        if (IsList(node.tag) && scene_.rows.contains(name)) AddRows(node);
        // The visible test runs after the override above, so only the tree the scene shows gets
        // the sample nodes.
        if (node.tag == "TreeView" && node.Flag("visible", true)) AddTreeNodes(node);
    }

    // The template is loaded once per list, and each row copies its root. Only direct Label
    // children are filled, in order: extra cells are dropped and extra labels keep their template
    // text.
    void AddRows(Node& list) {
        const Layout row = LoadLayout(dir_, scene_.rowTemplate);
        int index = 0;
        for (const QStringList& cells : scene_.rows[list.Attr("name")]) {
            Node r = row.root;
            int cell = 0;
            for (Node& c : r.children) {
                if (c.tag == "Label" && cell < cells.size()) c.attrs["text"] = cells[cell++];
            }
            // The second row shows the selected look. If the list has no itemselectedbkcolor, the
            // row's bkcolor becomes empty and no fill is drawn.
            if (index == 1) r.attrs["bkcolor"] = list.Attr("itemselectedbkcolor");
            list.children.push_back(r);
            ++index;
        }
    }

    // Each node becomes a 26 px row with a 4 px top padding. It holds an indent Control of
    // depth×20 px (depth 1 gives 20), a 45×24 button that draws the image's 40×17 top-left area at
    // y 5, and a label in the tree's item text colour.
    void AddTreeNodes(Node& tree) {
        for (const QStringList& n : scene_.treeNodes) {
            Node node;
            node.tag = "HorizontalLayout";
            node.attrs["height"] = "26";
            node.attrs["padding"] = "0,4,0,0";
            if (n[3] == "1") node.attrs["bkcolor"] = tree.Attr("itemselectedbkcolor");
            Node indent;
            indent.tag = "Control";
            indent.attrs["width"] = QString::number(n[0].toInt() * 20);
            Node button;
            button.tag = "Button";
            button.attrs["width"] = "45";
            button.attrs["height"] = "24";
            button.attrs["normalimage"] = "file='" + n[2] + "' source='0,0,40,17' dest='0,5,40,22'";
            Node text;
            text.tag = "Label";
            text.attrs["text"] = n[1];
            text.attrs["textpadding"] = "6,0,0,0";
            text.attrs["textcolor"] = tree.Attr("itemtextcolor");
            node.children = {indent, button, text};
            tree.children.push_back(node);
        }
    }

    // The rectangle less an "l,t,r,b" inset or padding.
    static QRectF Inside(const QRectF& rect, const QString& ltrb) {
        const QStringList v = ltrb.split(QLatin1Char(','));
        if (v.size() != 4) return rect;
        return rect.adjusted(v[0].toDouble(), v[1].toDouble(), -v[2].toDouble(), -v[3].toDouble());
    }

    // Float children go to their pos relative to the node's outer rectangle, ignoring inset. The
    // rest are laid out inside the inset by the node's kind. Hidden children get no rectangle at
    // all.
    void Place(Node& node, QRectF rect) {
        node.rect = rect;
        const QRectF inner = Inside(rect, node.Attr("inset"));

        QVector<Node*> flow;
        for (Node& c : node.children) {
            if (!c.Flag("visible", true)) continue;
            if (c.Flag("float", false)) {
                const QRectF pos = Rect4(c.Attr("pos"));
                Place(c, pos.translated(rect.topLeft()));
            } else {
                flow.push_back(&c);
            }
        }
        // Each list child, the header included, is as tall as its height (default 32), ignores
        // padding, and is 10 px narrower to leave room for the scroll bar rail. Rows past the
        // bottom are cut off later by Paint's clip.
        if (IsList(node.tag)) {
            qreal y = inner.top();
            for (Node* c : flow) {
                const qreal h = c->Attr("height", "32").toDouble();
                Place(*c, QRectF(inner.left(), y, inner.width() - 10, h));
                y += h;
            }
            return;
        }
        const bool vertical = IsVertical(node.tag);
        const bool horizontal = IsHorizontal(node.tag);
        if (!vertical && !horizontal) {
            for (Node* c : flow) Place(*c, Fit(*c, inner));
            return;
        }
        // The first pass sums the padding along the main axis, the explicit sizes and the gaps.
        // Children without a main size split the rest equally, never below zero. With width 300,
        // childpadding 10 and children {width 100, none, none}: fixed = 100 + 2×10 = 120, so each
        // share is 90.
        const qreal gap = node.Attr("childpadding", "0").toDouble();
        const QString mainAttr = vertical ? "height" : "width";
        qreal fixed = 0;
        int stretch = 0;
        for (Node* c : flow) {
            const QStringList pad = c->Attr("padding", "0,0,0,0").split(',');
            // Padding must have four parts; the default "0,0,0,0" covers children without one.
            fixed += vertical ? pad[1].toDouble() + pad[3].toDouble()
                              : pad[0].toDouble() + pad[2].toDouble();
            if (c->attrs.contains(mainAttr)) {
                fixed += c->Attr(mainAttr).toDouble();
            } else {
                ++stretch;
            }
        }
        // n children have n−1 gaps. The max keeps an empty flow from adding −1 gaps.
        fixed += gap * std::max<qsizetype>(0, flow.size() - 1);
        const qreal total = vertical ? inner.height() : inner.width();
        const qreal share = stretch ? std::max(0.0, (total - fixed) / stretch) : 0;
        qreal at = vertical ? inner.top() : inner.left();
        for (Node* c : flow) {
            const QStringList pad = c->Attr("padding", "0,0,0,0").split(',');
            const qreal l = pad[0].toDouble(), t = pad[1].toDouble(), r = pad[2].toDouble(),
                        b = pad[3].toDouble();
            const qreal main = c->attrs.contains(mainAttr) ? c->Attr(mainAttr).toDouble() : share;
            // Across the axis a child gets its explicit width, or else the inner width less its
            // left and right padding.
            if (vertical) {
                at += t;
                const qreal w = c->attrs.contains("width") ? c->Attr("width").toDouble()
                                                           : inner.width() - l - r;
                Place(*c, QRectF(inner.left() + l, at, w, main));
                at += main + b + gap;
            } else {
                at += l;
                const qreal h = c->attrs.contains("height") ? c->Attr("height").toDouble()
                                                            : inner.height() - t - b;
                // A child with a height but no padding is centred: with inner height 40 and h 24
                // it starts 8 px down. Otherwise its top padding sets the offset.
                const qreal top = c->attrs.contains("height") && !c->attrs.contains("padding")
                                      ? inner.top() + (inner.height() - h) / 2
                                      : inner.top() + t;
                Place(*c, QRectF(at, top, main, h));
                at += main + r + gap;
            }
        }
    }

    // Padding shrinks the box first, then an explicit width or height replaces that size while the
    // top-left stays put.
    static QRectF Fit(const Node& c, const QRectF& inner) {
        QRectF r = Inside(inner, c.Attr("padding"));
        if (c.attrs.contains("width")) r.setWidth(c.Attr("width").toDouble());
        if (c.attrs.contains("height")) r.setHeight(c.Attr("height").toDouble());
        return r;
    }

    // Loads from the skin folder once per file text. A file that fails to load becomes an 8×8
    // magenta image, and that image is cached too.
    const QImage& Image(const QString& file) {
        auto it = cache_.find(file);
        if (it == cache_.end()) {
            QImage img(dir_ + '/' + file);
            if (img.isNull()) {
                img = NewImage(8, 8, Qt::magenta);  // a missing image shows loudly
            }
            it = cache_.insert(file, img);
        }
        return *it;
    }

    // The text is either a bare file name or key='value' pairs such as "file='a.png'
    // source='0,0,10,40'". Source defaults to the whole image. Dest is taken relative to the
    // rectangle's top-left and defaults to the rectangle itself.
    void DrawImage(QPainter& p, const QString& image_text, const QRectF& rect) {
        if (image_text.isEmpty()) return;
        QMap<QString, QString> parts;
        static const QRegularExpression re(QStringLiteral("(\\w+)='([^']*)'"));
        for (auto m = re.globalMatch(image_text); m.hasNext();) {
            const auto match = m.next();
            parts.insert(match.captured(1), match.captured(2));
        }
        const QString file = parts.isEmpty() ? image_text : parts.value("file");
        const QImage& img = Image(file);
        QRectF src = parts.contains("source") ? Rect4(parts["source"]) : QRectF(img.rect());
        QRectF dst =
            parts.contains("dest") ? Rect4(parts["dest"]).translated(rect.topLeft()) : rect;
        // Without corner, the source is simply scaled into the destination.
        if (!parts.contains("corner")) {
            p.drawImage(dst, img, src);
            return;
        }
        // Nine-patch: cut positions split both source and destination into 3×3 pieces. Corners
        // keep their size, edges stretch one way and the centre stretches both. For a 10×100 rail
        // with source 0,0,10,40 and corner 0,5,0,5, the sy cuts are {0,5,35,40}: the top and
        // bottom 5 px are copied and the middle 30 px stretch to 90. Pieces of zero size, such as
        // the unused side columns here, are skipped.
        const QStringList c = parts["corner"].split(',');
        const qreal l = c[0].toDouble(), t = c[1].toDouble(), r = c[2].toDouble(),
                    b = c[3].toDouble();
        const qreal sx[] = {src.left(), src.left() + l, src.right() - r, src.right()};
        const qreal sy[] = {src.top(), src.top() + t, src.bottom() - b, src.bottom()};
        const qreal dx[] = {dst.left(), dst.left() + l, dst.right() - r, dst.right()};
        const qreal dy[] = {dst.top(), dst.top() + t, dst.bottom() - b, dst.bottom()};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const QRectF s(QPointF(sx[i], sy[j]), QPointF(sx[i + 1], sy[j + 1]));
                const QRectF d(QPointF(dx[i], dy[j]), QPointF(dx[i + 1], dy[j + 1]));
                if (s.width() > 0 && s.height() > 0 && d.width() > 0 && d.height() > 0) {
                    p.drawImage(d, img, s);
                }
            }
        }
    }

    // Uses the element's font id or the layout default. An unknown id falls back to the default
    // font's spec, and if that is missing too, to a default FontSpec (15 px, not bold).
    FontSpec Font(const Node& n) const {
        const int id = n.Attr("font", QString::number(layout_.defaultFont)).toInt();
        return layout_.fonts.value(id, layout_.fonts.value(layout_.defaultFont));
    }

    // align replaces only the horizontal part given by the caller, and valign defaults to centre.
    // The box is the rectangle less textpadding. Eliding measures with the same font against the
    // box width, and an invalid colour draws black.
    void DrawText(QPainter& p, const Node& n, QString text, QColor colour, int defaultAlign) {
        if (text.isEmpty()) return;
        const QRectF box = Inside(n.rect, n.Attr("textpadding"));
        int flags = defaultAlign;
        const QString align = n.Attr("align");
        if (align == "left") flags = Qt::AlignLeft;
        if (align == "right") flags = Qt::AlignRight;
        if (align == "center") flags = Qt::AlignHCenter;
        const QString valign = n.Attr("valign", "center");
        flags |= valign == "top"      ? Qt::AlignTop
                 : valign == "bottom" ? Qt::AlignBottom
                                      : Qt::AlignVCenter;
        const FontSpec f = Font(n);
        if (n.Flag("endellipsis", false)) {
            text = QFontMetricsF(UiFont(f.pixelSize, f.bold))
                       .elidedText(text, Qt::ElideRight, box.width());
        }
        Text(p, box, text, f.pixelSize, colour.isValid() ? colour : QColor(Qt::black), flags,
             f.bold);
    }

    // The clip intersects with every ancestor's, so nothing spills out of its parents. Drawing
    // order is background colour, bkimage, the tag's own content, children, list lines, and last
    // the border over everything. The save/restore pair undoes the clip and pen for siblings.
    void Paint(QPainter& p, const Node& n) {
        if (!n.Flag("visible", true)) return;
        p.save();
        p.setClipRect(n.rect, Qt::IntersectClip);
        const QString tag = n.tag;
        const bool hot = n.Flag("__hot", false);
        QColor bk = Colour(n.Attr("bkcolor"));
        // A hot menu element uses itemhotbkcolor, falling back to a light default.
        if (tag == "MenuElement" && hot) bk = Colour(n.Attr("itemhotbkcolor", "#FFE8F4FF"));
        if (bk.isValid()) p.fillRect(n.rect, bk);
        DrawImage(p, n.Attr("bkimage"), n.rect);
        if (tag == "Button" || tag == "Option") {
            QString img = n.Attr("normalimage");
            // The disabled image is used only when given. For an Option, a set selected flag then
            // replaces the image with selectedimage, if present.
            if (!n.Flag("enabled", true) && n.attrs.contains("disabledimage"))
                img = n.Attr("disabledimage");
            if (tag == "Option" && n.Flag("selected", false)) img = n.Attr("selectedimage", img);
            DrawImage(p, img, n.rect);
            QColor c = Colour(n.Attr("textcolor"));
            if (!n.Flag("enabled", true) && n.attrs.contains("disabledtextcolor"))
                c = Colour(n.Attr("disabledtextcolor"));
            DrawText(p, n, n.Attr("text"), c, Qt::AlignHCenter);
        } else if (tag == "Edit") {
            // Without a bkcolor the field is white. A password shows one U+25CF per character, and
            // empty text shows prompttext in grey.
            if (!bk.isValid()) p.fillRect(n.rect, Qt::white);
            QString text = n.Attr("text");
            if (n.Flag("password", false)) text = QString(text.size(), QChar(0x25cf));
            if (text.isEmpty()) {
                DrawText(p, n, n.Attr("prompttext"), QColor(0xb0, 0xb5, 0xba), Qt::AlignLeft);
            } else {
                DrawText(p, n, text, Colour(n.Attr("textcolor")), Qt::AlignLeft);
            }
        } else if (tag == "Progress") {
            // max is held at 1 or more to avoid dividing by zero. The clip shows the left v
            // fraction, and the image is drawn over the full width so it is cut rather than
            // squeezed.
            const qreal v =
                n.Attr("value", "0").toDouble() / std::max(1.0, n.Attr("max", "100").toDouble());
            if (v > 0) {
                QRectF fore = n.rect;
                fore.setWidth(n.rect.width() * v);
                p.save();
                p.setClipRect(fore, Qt::IntersectClip);
                DrawImage(p, n.Attr("foreimage"), n.rect);
                p.restore();
            }
            DrawText(p, n, n.Attr("text"), Colour(n.Attr("textcolor")), Qt::AlignHCenter);
        } else if (tag == "ListHeaderItem") {
            DrawText(p, n, n.Attr("text"), Colour(n.Attr("textcolor")), Qt::AlignHCenter);
            // The separator sits at the right edge, 6 px short of the top and bottom.
            const int sep = n.Attr("sepwidth", "0").toInt();
            if (sep > 0)
                p.fillRect(
                    QRectF(n.rect.right() - sep, n.rect.top() + 6, sep, n.rect.height() - 12),
                    Colour(n.Attr("sepcolor")));
        } else if (tag == "MenuElement") {
            // Item padding, font and colours come from menuAttrs_, which the enclosing Menu stores
            // before its children are painted.
            Node t = n;
            t.attrs["textpadding"] = menuAttrs_.value("itemtextpadding");
            t.attrs["font"] = menuAttrs_.value("itemfont", "0");
            DrawText(p, t, n.Attr("text"),
                     Colour(menuAttrs_.value(hot ? "itemhottextcolor" : "itemtextcolor")),
                     Qt::AlignLeft);
        } else if (tag == "Label" || tag == "Text") {
            DrawText(p, n, n.Attr("text"), Colour(n.Attr("textcolor")), Qt::AlignLeft);
            DrawImage(p, n.Attr("foreimage"), n.rect);
        }
        // Stored before the children loop so that every MenuElement below sees it. It stays set
        // after the menu is done.
        if (tag == "Menu") menuAttrs_ = n.attrs;
        for (const Node& c : n.children) Paint(p, c);
        if (IsList(tag)) PaintListLines(p, n);
        // The stroke is centred on a rectangle inset by half its width, so all of it falls inside
        // the element. A width of 2 insets by 1.
        const int bs = n.Attr("bordersize", "0").toInt();
        if (bs > 0 && n.attrs.contains("bordercolor")) {
            p.setPen(QPen(Colour(n.Attr("bordercolor")), bs));
            p.setBrush(Qt::NoBrush);
            p.drawRect(n.rect.adjusted(bs / 2.0, bs / 2.0, -bs / 2.0, -bs / 2.0));
        }
        p.restore();
    }

    // Column lines of a list follow the header items; a scroll bar thumb shows on the right.
    void PaintListLines(QPainter& p, const Node& list) {
        const Node* header = nullptr;
        for (const Node& c : list.children)
            if (c.tag == "ListHeader") header = &c;
        if (!header) return;
        const QColor line = Colour(list.Attr("itemlinecolor", "#FFEEF1F4"));
        qreal bottom = header->rect.bottom();
        for (const Node& c : list.children)
            if (c.tag != "ListHeader") {
                bottom = c.rect.bottom();
                p.fillRect(QRectF(c.rect.left(), c.rect.bottom() - 1, c.rect.width(), 1), line);
            }
        if (list.Flag("itemshowcolumnline", false)) {
            for (const Node& h : header->children) {
                p.fillRect(QRectF(h.rect.right() - 1, header->rect.bottom(), 1,
                                  bottom - header->rect.bottom()),
                           line);
            }
        }
        // The rail runs from 2 px below the header to 2 px above the list's bottom, in the 10 px
        // that Place left free. The thumb covers the top 45% of it.
        if (list.Flag("vscrollbar", false)) {
            const QRectF rail(list.rect.right() - 10, header->rect.bottom() + 2, 10,
                              list.rect.bottom() - header->rect.bottom() - 4);
            DrawImage(p, "file='scrollbar.png' source='30,0,40,40' corner='0,5,0,5'", rail);
            DrawImage(p, "file='scrollbar.png' source='0,0,10,40' corner='0,5,0,5'",
                      QRectF(rail.left(), rail.top(), 10, rail.height() * 0.45));
        }
    }

    // The skin folder, used for images and row templates.
    QString dir_;
    const Layout& layout_;
    const Scene& scene_;
    QHash<QString, QImage> cache_;
    // The attributes of the Menu most recently painted.
    QMap<QString, QString> menuAttrs_;
};

// Without a size the layout's window size is used. Row templates have none, so their callers pass
// one.
void Shoot(const QString& dir, const QString& file, const Scene& scene, const QString& out,
           QSize size = QSize()) {
    const Layout layout = LoadLayout(dir, file);
    if (size.isEmpty()) size = layout.size;
    Previewer previewer(dir, layout, scene);
    Save(previewer.Draw(size), out);
}

// passwords picks which one of each paired body, list and tree shows. Only the list shown gets
// rows and a matching row template.
Scene MainScene(bool passwords) {
    Scene s;
    s.visible = {{"mainBody", true},
                 {"createKDXBody", false},
                 {"loginKDXBody", false},
                 {"layoutListItems", passwords},
                 {"layoutListFiles", !passwords},
                 {"treeItem", passwords},
                 {"treeFile", !passwords},
                 {"editMovable", false}};
    s.selected = {{"optItemLib", passwords}, {"optFileLib", !passwords}};
    s.text = {{"labelKdxFile", "- D:\\MyCoffer.kdx*"},
              {"labelStatusBar", "共 12 条目, 36 个文件 (1.27 GB)"}};
    if (passwords) {
        s.rowTemplate = "listitem.xml";
        s.rows["listItems"] = {
            {"网上银行", "zhang.wei", "********", "https://bank.example.com", "U盾"},
            {"公司邮箱", "zhangwei@corp.example", "********", "https://mail.corp.example", ""},
            {"家庭路由器", "admin", "********", "http://192.168.1.1", "客厅"},
            {"云盘", "zw1988", "", "https://pan.example.cn/login", ""}};
        // Merges into the texts above, replacing any key that already exists.
        s.text.insert({{"editTitle", "公司邮箱"},
                       {"editUserName", "zhangwei@corp.example"},
                       {"editPassword", "abcdefgh12"},
                       {"editAddress", "https://mail.corp.example"}});
    } else {
        s.rowTemplate = "listfile.xml";
        s.rows["listFiles"] = {{"2025年度报告.docx", "2026-03-02 09:30", "1.27 MB"},
                               {"护照扫描件.pdf", "2025-11-17 18:04", "824.00 KB"},
                               {"家庭照片.zip", "2026-01-08 21:47", "1.16 GB"}};
    }
    // The second node is the selected one and is drawn with the tree's itemselectedbkcolor.
    s.treeNodes = {{"0", "工作", "group_has_child_open.png", "0"},
                   {"1", "客户资料", "group_no_child.png", "1"},
                   {"1", "合同", "group_no_child.png", "0"},
                   {"0", "个人", "group_has_child.png", "0"},
                   {"0", "财务", "group_no_child.png", "0"}};
    return s;
}

}  // namespace

// Each Shoot reloads its layout. The scene's names must match control names in the layout, or
// their values have no effect.
void DrawPreviews(const QString& appDir, const QString& uninstallDir, const QString& outDir) {
    const auto out = [&](const QString& name) { return outDir + '/' + name; };
    Scene create;
    create.visible = {{"mainBody", false},
                      {"createKDXBody", true},
                      {"loginKDXBody", false},
                      {"btnModifyPassword", false}};
    // The attrs override shows the create button disabled.
    create.attrs = {{"btnCreateKDXFile.enabled", "false"}};
    create.text = {{"editKDXFileCreate", "D:\\MyCoffer.kdx"},
                   {"editPasswordCreate", "secret12"},
                   {"labelKdxFile", "- 为您的文件和密码保驾护航"}};
    Shoot(appDir, "MainWnd.xml", create, out("MainWnd-create.png"));
    Scene unlock;
    unlock.visible = {{"mainBody", false},
                      {"createKDXBody", false},
                      {"loginKDXBody", true},
                      {"btnModifyPassword", false}};
    unlock.text = {{"labelKdxFile", "- D:\\MyCoffer.kdx*"}};
    Shoot(appDir, "MainWnd.xml", unlock, out("MainWnd-unlock.png"));
    Shoot(appDir, "MainWnd.xml", MainScene(true), out("MainWnd-passwords.png"));
    Shoot(appDir, "MainWnd.xml", MainScene(false), out("MainWnd-files.png"));
    Scene group;
    group.text = {{"editName", "旅行"}};
    Shoot(appDir, "GroupEditWnd.xml", group, out("GroupEditWnd.png"));
    Scene pwd;
    pwd.text = {{"editPassword", "newpass1"}, {"editPasswordRe", "newpass1"}};
    Shoot(appDir, "ModifyPwdWnd.xml", pwd, out("ModifyPwdWnd.png"));
    Scene progress;
    progress.text = {{"labelTitle", "正在将 3 个文件存入保险箱"},
                     {"labelProgress", "37%"},
                     {"labelInfo", "1/3 个文件 120 MB/324 MB 速度: 58 MB/s"}};
    // Draws the bar's fill 1 px inside the label, after and over its text.
    progress.attrs = {
        {"labelProgress.foreimage", "file='process.png' source='0,0,151,24' dest='1,1,152,25'"}};
    Shoot(appDir, "ProcessWnd.xml", progress, out("ProcessWnd.png"));
    for (const char* menu : {"menuGroup.xml", "menu_item.xml", "menu_file.xml"}) {
        Scene m;
        // menuGroup.xml gets its modify item hot, and the other two menus get their delete item
        // hot.
        m.hotItem = QString(menu) == "menuGroup.xml" ? "menuGroupModify" : "menuDelete";
        Shoot(appDir, menu, m, out(QString(menu).replace(".xml", ".png")));
    }
    Scene itemRow;
    itemRow.text = {{"item_title", "网上银行"},
                    {"item_username", "zhang.wei"},
                    {"item_password", "********"},
                    {"item_address", "https://bank.example.com"},
                    {"item_note", "U盾备用"}};
    // Row previews get a white background in place of the template's own bkcolor.
    itemRow.attrs = {{"item_element.bkcolor", "#FFFFFFFF"}};
    Shoot(appDir, "listitem.xml", itemRow, out("listitem.png"), QSize(790, 32));
    Scene fileRow;
    fileRow.text = {{"file_name", "2025年度报告.docx"},
                    {"file_modifytime", "2026-03-02 09:30"},
                    {"file_size", "1.27 MB"}};
    fileRow.attrs = {{"file_element.bkcolor", "#FFFFFFFF"}};
    Shoot(appDir, "listfile.xml", fileRow, out("listfile.png"), QSize(790, 32));
    // Three uninstaller pages, each showing one area. next_btn shows only on the first page.
    for (int page = 0; page < 3; ++page) {
        Scene u;
        u.visible = {{"ack_area", page == 0},
                     {"uninstall_area", page == 1},
                     {"done_area", page == 2},
                     {"next_btn", page == 0}};
        if (page == 1) {
            u.text = {{"uninstall_note", "正在删除程序文件……"}, {"uninstall_progress", "45%"}};
            // With Progress's default max of 100, a value of 45 fills 45% of the width.
            u.attrs = {{"uninstall_progress.value", "45"}};
        }
        if (page == 2) u.text = {{"cancel_btn", "关闭(C)"}};
        Shoot(uninstallDir, "uninstall_mainwnd.xml", u, out(QString("uninstall-%1.png").arg(page)));
    }
}

}  // namespace skin
