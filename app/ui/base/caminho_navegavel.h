#pragma once

// A file's path cut into named segments, relative to an optional root folder, and the row
// that draws them: the editor's path bar (folder segments open that folder in the explorer)
// and the file viewer's trail. "/" and "\" both separate; the comparison with the root is
// case-sensitive.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

struct SegmentoDeCaminho {
    QString rotulo;
    // The full path up to and including this segment.
    QString caminho;
    // A folder that can be opened: false for the last component and for a path outside the root.
    bool navegavel = false;
    bool operator==(const SegmentoDeCaminho&) const = default;
};

namespace caminho_navegavel {

// The text without its trailing separators ("/" stays "/").
QString semBarraFinal(QString texto);
// The root segment (named `nomeDaRaiz`, else the root itself) when a root is given, then one
// segment per component below it; a path outside the root gives one last segment, not
// navigable, holding the whole path.
QList<SegmentoDeCaminho> segmentosDoCaminho(const QString& caminho, const QString& nomeDaRaiz,
                                            const QString& raiz);

} // namespace caminho_navegavel

namespace projeto_painel {
// The folders from the root down to `pasta`, root first.
QStringList ancestraisDaPasta(const QString& raiz, const QString& pasta);
} // namespace projeto_painel

// The segments as one row, scrolling sideways when too wide: the last segment's file-type
// icon, chevrons between labels, the last label bold. With `navegar`, every navigable segment
// is a button ("caminho-segmento-" + its path) that calls it with the segment's path.
class CaminhoNavegavel : public QWidget {
    Q_OBJECT
public:
    CaminhoNavegavel(QList<SegmentoDeCaminho> segmentos, std::function<void(QString)> navegar,
                     double tamanhoDaFonte, QWidget* pai = nullptr);
    const QList<SegmentoDeCaminho>& segmentos() const { return _segmentos; }

private:
    QList<SegmentoDeCaminho> _segmentos;
};
