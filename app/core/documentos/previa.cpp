#include "core/documentos/previa.h"

#include "core/base/relogio.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {
constexpr qint64 umDiaMs = 24LL * 60 * 60 * 1000;
}

bool Previa::ehArquivoVisivel(const QString& caminho) {
    const QString nome = QFileInfo(caminho).fileName();
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto < 0) return false;
    static const QStringList paginas = {QStringLiteral("html"),  QStringLiteral("htm"),
                                        QStringLiteral("xhtml"), QStringLiteral("svg"),
                                        QStringLiteral("php"),   QStringLiteral("phtml")};
    return paginas.contains(nome.mid(ponto + 1).toLower());
}

bool Previa::ehVisivel(const QString& linguagem, const QString& codigo) {
    static const QStringList linguagens = {u"html"_qs, u"htm"_qs, u"xhtml"_qs,
                                           u"svg"_qs,  u"php"_qs, u"phtml"_qs};
    if (linguagens.contains(linguagem.trimmed().toLower())) return true;
    qsizetype i = 0;
    while (i < codigo.size() && codigo.at(i).isSpace())
        ++i;
    const QString inicio = codigo.mid(i, 16).toLower();
    return inicio.startsWith(u"<!doctype html"_qs) || inicio.startsWith(u"<html"_qs) ||
           inicio.startsWith(u"<svg"_qs);
}

QString Previa::gravar(const QString& codigo, const QString& extensao) {
    const QString pasta = pastas::noSuporte(u"previas"_qs);
    if (!QDir().mkpath(pasta)) throw std::runtime_error("sem a pasta das prévias");
    const qint64 agora = relogio::agoraMs();
    const QFileInfoList antigas = QDir(pasta).entryInfoList({u"previa-*"_qs}, QDir::Files);
    for (const QFileInfo& f : antigas)
        if (agora - f.lastModified().toMSecsSinceEpoch() > umDiaMs) QFile::remove(f.absoluteFilePath());
    QString caminho = pasta + u"/previa-"_qs + QString::number(agora) + u'.' + extensao;
    // Two previews in the same millisecond get their own files.
    for (int n = 1; QFileInfo::exists(caminho); ++n)
        caminho =
            pasta + u"/previa-"_qs + QString::number(agora) + u'-' + QString::number(n) + u'.' + extensao;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(codigo.toUtf8()) < 0)
        throw std::runtime_error(arquivo.errorString().toStdString());
    return caminho;
}
