#include "catalog.h"

#include "device.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QStringList>

static void initCatalogResource()
{
    Q_INIT_RESOURCE(core);
}

namespace {

// The catalogue parsed once. A lookup searches the document depth-first, in document order,
// for the first element whose text equals the code, and reads a child of that element's parent.
// The index below holds, for every element text, the child texts of the first such element's
// parent, so a lookup gives the same answer as a fresh search of the resource.
class CatalogIndex
{
public:
    CatalogIndex()
    {
        initCatalogResource();
        QFile file(QString::fromLatin1(catalogResourcePath));
        if (!file.open(QIODevice::ReadOnly))
            return;
        QDomDocument document;
        if (!document.setContent(&file))
            return;
        visit(document.firstChild());
    }

    QString lookup(const QString &code, int index) const
    {
        const auto it = m_siblingTexts.constFind(code);
        if (it == m_siblingTexts.constEnd() || index < 0 || index >= it->size())
            return QString();
        return it->at(index);
    }

private:
    void visit(const QDomNode &node)
    {
        if (node.isElement()) {
            const QString text = node.toElement().text();
            if (!m_siblingTexts.contains(text))
                m_siblingTexts.insert(text, childTexts(node.parentNode()));
        }
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            visit(child);
    }

    static QStringList childTexts(const QDomNode &parent)
    {
        QStringList texts;
        for (QDomElement child = parent.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            texts.append(child.text());
        }
        return texts;
    }

    QHash<QString, QStringList> m_siblingTexts;
};

const CatalogIndex &catalogIndex()
{
    static const CatalogIndex index;
    return index;
}

} // namespace

QString catalogLookup(const QString &code, int index)
{
    return catalogIndex().lookup(code, index);
}

QString catalogFamily(const QString &code) { return catalogLookup(code, CatalogFamily); }
QString catalogGroup(const QString &code) { return catalogLookup(code, CatalogGroup); }
QString catalogImage(const QString &code) { return catalogLookup(code, CatalogImage); }
QString catalogDescription(const QString &code) { return catalogLookup(code, CatalogDesc); }

QString deviceImagePath(const QString &code, const QString &brand)
{
    const QString path = catalogImage(code);
    if (!isFourQuadrantSupply(code))
        return path;
    for (int key = 1; key <= 4; ++key) {
        if (brand == brandNames.value(key)) {
            const int dot = path.indexOf(QLatin1Char('.'));
            return (dot < 0 ? path : path.left(dot)) + brandIconSuffixes.value(key);
        }
    }
    return path;
}
