#include "apoio/captura.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

namespace apoio {

QString salvarCaptura(const QImage& imagem, const QString& nome) {
    const QString pasta = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("capturas"));
    QDir().mkpath(pasta);
    const QString caminho = QDir(pasta).filePath(nome + u".png");
    imagem.save(caminho, "PNG");
    return caminho;
}

QString salvarCaptura(QWidget* widget, const QString& nome) {
    return salvarCaptura(widget->grab().toImage(), nome);
}

int coresEm(const QImage& imagem, const QRect& regiao) {
    QSet<QRgb> cores;
    const QRect r = regiao & imagem.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            cores.insert(imagem.pixel(x, y));
    return int(cores.size());
}

QStringList cortados(QWidget* raiz) {
    QStringList fora;
    const auto dentroDeRolagem = [raiz](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p && p != raiz; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
        return false;
    };
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        auto* rotulo = qobject_cast<QLabel*>(w);
        auto* botao = qobject_cast<QAbstractButton*>(w);
        if ((!rotulo && !botao) || !w->isVisibleTo(raiz) || w->size().isEmpty() || dentroDeRolagem(w)) continue;
        const QRect noPai = w->geometry();
        const QRect naRaiz(w->mapTo(raiz, QPoint(0, 0)), w->size());
        const bool cabe = w->parentWidget()->rect().contains(noPai) && raiz->rect().contains(naRaiz);
        if (!cabe)
            fora << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u": " +
                        (rotulo ? rotulo->text() : botao->text());
    }
    return fora;
}

} // namespace apoio
