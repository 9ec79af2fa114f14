#include "core/documentos/previa.h"

#include "core/base/cifra.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/documentos/servidor_previa.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/processo_solto.h"
#include "core/projetos/projeto.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QStringList& extensoesVisiveis() {
    static const QStringList e = {u"html"_s, u"htm"_s, u"xhtml"_s, u"svg"_s, u"php"_s, u"phtml"_s};
    return e;
}

bool web(const QUrl& u) {
    const QString esquema = u.scheme().toLower();
    return (esquema == u"http"_s || esquema == u"https"_s) && !u.host().isEmpty();
}

} // namespace

bool Previa::ehArquivoVisivel(const QString& caminho) {
    QString nome = caminho.trimmed().toLower();
    nome = nome.mid(std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\')) + 1);
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto < 0) return false;
    return extensoesVisiveis().contains(nome.mid(ponto + 1));
}

bool Previa::ehVisivel(const QString& linguagem, const QString& codigo) {
    if (extensoesVisiveis().contains(linguagem.trimmed().toLower())) return true;
    qsizetype i = 0;
    while (i < codigo.size() && codigo.at(i).isSpace())
        ++i;
    const QString inicio = codigo.mid(i, 16).toLower();
    return inicio.startsWith(u"<!doctype html"_s) || inicio.startsWith(u"<html"_s) ||
           inicio.startsWith(u"<svg"_s);
}

QString Previa::nomeDoDestino(DestinoPrevia destino) {
    switch (destino) {
    case DestinoPrevia::lumora:
        return u"lumora"_s;
    case DestinoPrevia::navegadorPadrao:
        return u"navegadorPadrao"_s;
    case DestinoPrevia::edge:
        return u"edge"_s;
    case DestinoPrevia::chrome:
        return u"chrome"_s;
    }
    return u"lumora"_s;
}

DestinoPrevia Previa::destinoPadrao(AnfitriaoDaPrevia& anfitriao) {
    const QString nome = anfitriao.store().destinoPrevia();
    for (DestinoPrevia d :
         {DestinoPrevia::lumora, DestinoPrevia::navegadorPadrao, DestinoPrevia::edge, DestinoPrevia::chrome})
        if (nomeDoDestino(d) == nome) return d;
    return DestinoPrevia::lumora;
}

QCoro::Task<> Previa::definirDestinoPadrao(AnfitriaoDaPrevia& anfitriao, DestinoPrevia destino) {
    co_await anfitriao.store().setDestinoPrevia(nomeDoDestino(destino));
}

QString Previa::gravar(const QString& codigo, const QString& extensao) {
    const QString pasta = pastas::noSuporte(u"previas"_s);
    if (!QDir().mkpath(pasta)) throw std::runtime_error("sem a pasta das prévias");
    try {
        QFileInfoList arquivos = QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        if (arquivos.size() > kPreviasGuardadas) {
            std::sort(arquivos.begin(), arquivos.end(), [](const QFileInfo& a, const QFileInfo& b) {
                return a.lastModified() > b.lastModified();
            });
            const nucleo::Cerca cerca(pasta);
            for (qsizetype i = kPreviasGuardadas; i < arquivos.size(); ++i)
                cerca.remover(arquivos.at(i).fileName());
        }
    } catch (const std::exception& e) {
        depuracao::escrever(u"[previa] nao limpei a pasta: "_s + QString::fromUtf8(e.what()));
    }
    const qint64 agora = relogio::agoraMs();
    QString caminho = pasta + u"/previa-"_s + QString::number(agora) + u'.' + extensao;
    // Two previews in the same millisecond get their own files.
    for (int n = 1; QFileInfo::exists(caminho); ++n)
        caminho =
            pasta + u"/previa-"_s + QString::number(agora) + u'-' + QString::number(n) + u'.' + extensao;
    // Written beneath the program's own folder: a link put there is replaced, never followed.
    nucleo::Cerca(pasta).gravar(QFileInfo(caminho).fileName(), codigo.toUtf8());
    return caminho;
}

namespace {

// The longest local project folder (the current one, the recent ones, the known ones) that
// holds the file; empty for none.
QString pastaDeProjetoDe(AnfitriaoDaPrevia& anfitriao, const QString& abs) {
    Projetos& projetos = anfitriao.projetos();
    QList<Projeto> candidatos;
    if (const auto atual = projetos.atual()) candidatos << *atual;
    candidatos << projetos.recentes() << projetos.conhecidos();
    QString melhor;
    for (const Projeto& p : candidatos) {
        if (p.remoto() || p.naRede() || p.caminho.isEmpty()) continue;
        const QString pasta = QDir::cleanPath(QFileInfo(p.caminho).absoluteFilePath());
        if (nucleo::Cerca::sob(pasta, abs) && pasta.size() > melhor.size()) melhor = pasta;
    }
    return melhor;
}

} // namespace

QString Previa::raizDoArquivo(AnfitriaoDaPrevia& anfitriao, const QString& arquivo) {
    const QString abs = QDir::cleanPath(QFileInfo(arquivo).absoluteFilePath());
    const QString melhor = pastaDeProjetoDe(anfitriao, abs);
    return melhor.isEmpty() ? QFileInfo(abs).absolutePath() : melhor;
}

Previa::Servido Previa::servidoDe(AnfitriaoDaPrevia& anfitriao, const QString& arquivo) {
    const QString abs = QDir::cleanPath(QFileInfo(arquivo).absoluteFilePath());
    const QString projeto = pastaDeProjetoDe(anfitriao, abs);
    if (!projeto.isEmpty()) return {abs, projeto};
    const QString pasta = QFileInfo(abs).absolutePath();
    if (pasta == QDir::cleanPath(pastas::noSuporte(u"previas"_s))) return {abs, pasta};
    // Outside every project: the file alone, copied where nothing else lies beside it.
    QByteArray bytes;
    try {
        const nucleo::Cerca cerca(pasta);
        bytes = cerca.ler(QFileInfo(abs).fileName(), kMaiorAvulsa);
    } catch (const std::exception&) {
        throw FalhaServidorPrevia(u"arquivo_inexistente"_s);
    }
    const QString avulsas = QDir::cleanPath(pastas::noSuporte(u"previas-avulsas"_s));
    const QString nomeDoDestino = cifra::sha256Hex(abs.toUtf8()).left(24);
    const QString destino = avulsas + u'/' + nomeDoDestino;
    // Copies of a person's loose files do not pile up: the newest ones stay, for the pages
    // still open on them, with this one among them.
    QFileInfoList outras =
        QDir(avulsas).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    outras.removeIf([&nomeDoDestino](const QFileInfo& f) { return f.fileName() == nomeDoDestino; });
    if (outras.size() >= kPreviasGuardadas) {
        std::sort(outras.begin(), outras.end(),
                  [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
        for (qsizetype i = kPreviasGuardadas - 1; i < outras.size(); ++i)
            QDir(outras.at(i).absoluteFilePath()).removeRecursively();
    }
    if (!QDir().mkpath(destino)) throw FalhaServidorPrevia(u"raiz_inexistente"_s);
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copia = destino + u'/' + QFileInfo(abs).fileName();
    try {
        nucleo::OpcoesDeGravacao opcoes;
        opcoes.modo = 0600;
        nucleo::Cerca(destino).gravar(QFileInfo(abs).fileName(), bytes, opcoes);
    } catch (const std::exception&) {
        throw FalhaServidorPrevia(u"arquivo_inexistente"_s);
    }
    return {copia, destino};
}

void Previa::apagarCopiasAvulsas() {
    const QString avulsas = QDir::cleanPath(pastas::noSuporte(u"previas-avulsas"_s));
    if (QFileInfo(avulsas).isDir() && !QFileInfo(avulsas).isSymLink()) QDir(avulsas).removeRecursively();
}

QCoro::Task<QUrl> Previa::enderecoLocal(AnfitriaoDaPrevia& anfitriao, QString arquivo) {
    const Servido servido = servidoDe(anfitriao, arquivo);
    const ServidorPrevia::Aberta aberta =
        co_await anfitriao.servidorPrevia().abrir(servido.arquivo, servido.raiz);
    co_return aberta.url;
}

std::optional<QString> Previa::arquivoAusente(const QUrl& endereco, const std::optional<QString>& local) {
    std::optional<QString> caminho = local;
    if (!caminho && endereco.isLocalFile()) {
        const QString p = endereco.toLocalFile();
        if (p.isEmpty()) return endereco.toString();
        caminho = p;
    }
    if (caminho && !caminho->trimmed().isEmpty()) {
        if (!QFileInfo::exists(*caminho)) return *caminho;
        return std::nullopt;
    }
    if (endereco.toString().trimmed().isEmpty()) return u"(vazio)"_s;
    return std::nullopt;
}

std::function<bool(QString, QStringList, QUrl)>& Previa::abridor() {
    static std::function<bool(QString, QStringList, QUrl)> f = [](QString programa, QStringList argumentos,
                                                                  QUrl url) {
        if (programa.isEmpty()) return abrir_externo::abrir(url);
        // The person's own browser, given only a checked web address: it is theirs and
        // outlives this program.
        return nucleo::abrirSolto(programa, argumentos);
    };
    return f;
}

QCoro::Task<bool> Previa::abrirUriFora(AnfitriaoDaPrevia& anfitriao, QUrl endereco,
                                       std::optional<QString> local) {
    co_return co_await abrirUriFora(anfitriao, std::move(endereco), std::move(local), false, false);
}

QCoro::Task<bool> Previa::abrirUriFora(AnfitriaoDaPrevia& anfitriao, QUrl endereco,
                                       std::optional<QString> local, bool preferirChrome, bool preferirEdge) {
    try {
        if (endereco.scheme() == u"file"_s && !endereco.host().isEmpty()) co_return false;
        if (arquivoAusente(endereco, local)) co_return false;
        if (endereco.scheme() == u"file"_s) {
            const QString caminho = local ? *local : endereco.toLocalFile();
            endereco = co_await enderecoLocal(anfitriao, caminho);
        }
        if (!web(endereco)) co_return false;
        if (!preferirChrome && !preferirEdge) co_return abridor()(QString(), {}, endereco);
        const QString id = preferirEdge ? u"edge"_s : u"chrome"_s;
        for (const NavegadorInstalado& n : navegadoresInstalados())
            if (n.id == id) co_return abrirCom(endereco, n);
        co_return false;
    } catch (...) {
        co_return false;
    }
}

bool Previa::abrirCom(const QUrl& endereco, const NavegadorInstalado& navegador) {
    if (!web(endereco) || navegador.executavel.isEmpty()) return false;
    try {
        return abridor()(navegador.executavel, {endereco.toString(QUrl::FullyEncoded)}, endereco);
    } catch (...) {
        return false;
    }
}

QList<NavegadorInstalado> Previa::navegadoresInstalados() {
    return navegadores_instalados::detectarNavegadoresDesktop();
}
