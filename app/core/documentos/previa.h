#pragma once

// Code and files that can be looked at as a page: whether a code block or file is one, the
// temporary file that holds a block ("previa-<ms>.<ext>" in the folder "previas" of
// Application Support, which keeps the 10 newest older files), the folder served for a file
// (the innermost local project that holds it), its loopback address on the preview server,
// and opening an address outside the application, in the default browser or a chosen one.

#include "core/documentos/navegadores_instalados.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

enum class DestinoPrevia { lumora, navegadorPadrao, edge, chrome };

class ServidorPrevia;

// What the previews read of this process, asked at each call: the settings store (the
// default destination), the project registry (the folder served for a file) and the preview
// server that gives a file its loopback address.
class AnfitriaoDaPrevia : public virtual StoreDoProcesso, public virtual ProjetosDoProcesso {
public:
    virtual ServidorPrevia& servidorPrevia() = 0;
};

class Previa {
public:
    static constexpr int kPreviasGuardadas = 10;

    // The language is a page language, or the code starts like an HTML or SVG document.
    static bool ehVisivel(const QString& linguagem, const QString& codigo);
    // The file is a page a browser shows (html, htm, xhtml, svg, php, phtml).
    static bool ehArquivoVisivel(const QString& caminho);
    static DestinoPrevia destinoPadrao(AnfitriaoDaPrevia& anfitriao);
    static QCoro::Task<> definirDestinoPadrao(AnfitriaoDaPrevia& anfitriao, DestinoPrevia destino);
    static QString nomeDoDestino(DestinoPrevia destino);
    // Writes the code to a new preview file and answers its path; beforehand the folder keeps
    // only its 10 newest files. Throws std::runtime_error when the file cannot be written.
    static QString gravar(const QString& codigo, const QString& extensao);
    // The longest local project folder (the current one, the recent ones, the known ones)
    // that holds the file; its own folder otherwise.
    static QString raizDoArquivo(AnfitriaoDaPrevia& anfitriao, const QString& arquivo);
    // What the preview server is given for a file: inside a local project, the file and that
    // project's folder; a code block's preview file, the file and the previews' folder; any
    // other file, a copy of it alone (read through the fence as a regular file, at most
    // kMaiorAvulsa bytes) in a private folder of its own, so that the folder around it (a
    // home folder, say) is never served; only the 10 newest such copies are kept. Throws
    // FalhaServidorPrevia ("arquivo_inexistente").
    struct Servido {
        QString arquivo;
        QString raiz;
    };
    static constexpr qint64 kMaiorAvulsa = 20'971'520;
    static Servido servidoDe(AnfitriaoDaPrevia& anfitriao, const QString& arquivo);
    // Removes every copy of a loose file (the preview servers' stop calls it: no address
    // reaches them any more).
    static void apagarCopiasAvulsas();
    // The file's loopback address; throws FalhaServidorPrevia as the preview server does.
    static QCoro::Task<QUrl> enderecoLocal(AnfitriaoDaPrevia& anfitriao, QString arquivo);
    // The missing target as text; none when it is there (a web address is never missing).
    static std::optional<QString> arquivoAusente(const QUrl& endereco, const std::optional<QString>& local);
    // False for every failure: a network file, a missing file, a scheme other than http(s),
    // an address without a host, or no browser that opened it.
    static QCoro::Task<bool> abrirUriFora(AnfitriaoDaPrevia& anfitriao, QUrl endereco,
                                          std::optional<QString> local, bool preferirChrome,
                                          bool preferirEdge);
    static QCoro::Task<bool> abrirUriFora(AnfitriaoDaPrevia& anfitriao, QUrl endereco,
                                          std::optional<QString> local);
    // Starts that browser on an http(s) address.
    static bool abrirCom(const QUrl& endereco, const NavegadorInstalado& navegador);
    static QList<NavegadorInstalado> navegadoresInstalados();

    // Test-only: how a browser or the desktop opens an address (program and arguments, or
    // the default handler when the program is empty); true when it started.
    static std::function<bool(QString, QStringList, QUrl)>& abridor();
};
