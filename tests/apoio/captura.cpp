#include "apoio/captura.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSet>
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

} // namespace apoio
