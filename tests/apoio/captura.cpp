#include "apoio/captura.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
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

} // namespace apoio
