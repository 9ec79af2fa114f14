#pragma once

// Installs the exact npm package version the store reviewed into a private folder under
// Application Support: Node.js checked, the registry's metadata read, the archive streamed to
// disk and checked against the published SHA-512 (and the store's reviewed SHA-256 when it has
// one), every dependency of the catalogue's reviewed lock fetched and checked against the
// lock's SHA-512, `npm ci` run offline on that lock without lifecycle scripts (so no range is
// resolved at install time), the new folder swapped in with a rollback, and the command that
// starts the installed executable given back.

#include "core/mcp/mcp_loja.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

struct ProgressoInstalacaoMcp {
    QString etapa;
    QString detalhe;
    std::optional<double> fracao;
    qint64 recebidos = 0;
    qint64 total = 0;
};

// A refusal or failure of the installer; its message is what the person is shown.
class ErroDoInstalador : public std::runtime_error {
public:
    explicit ErroDoInstalador(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

class InstaladorMcpLocal {
public:
    using AoProgresso = std::function<void(const ProgressoInstalacaoMcp&)>;

    // The installed command for the server; throws ErroDoInstalador (or the network's,
    // file system's and JSON decoder's own errors).
    static QCoro::Task<QString> instalar(ItemDaLojaMcp item, AoProgresso aoProgresso, QString comando);

    // The registry's host; the tarball must be served from it too.
    static QString& hostDoRegistry();
    // The programs started by name (tests point them elsewhere).
    static QString& programaNode();
    static QString& programaNpm();
    // Application Support unless set (tests).
    static QString& pastaBase();

    // The registry's document of one version: package and version each one path segment.
    static QUrl urlDosMetadadosParaTeste(const QString& pacote, const QString& versao);
    static QString slugSeguro(const QString& slug);
    // The executable's name must be a plain file name: letters, digits, ".", "_" and "-".
    static bool nomeDeExecutavelValido(const QString& nome);
    // The text after the package name (and an optional "@version") in the command, trimmed.
    static QString argumentosDepoisDoPacoteParaTeste(const QString& comando, const QString& pacote);
    // A shell word: the text in single quotes, every single quote written as '\''.
    static QString citarParaTeste(const QString& texto);
    // The quoted executable, then the catalogue's arguments: words made only of safe
    // characters stay as they are, every other one is quoted.
    static QString comandoFinalParaTeste(const QString& executavel, const QString& argumentos);
    static bool iguaisParaTeste(const QByteArray& a, const QByteArray& b);
    static QCoro::Task<> validarNodeParaTeste();

private:
    static QString _executavelEm(const QString& prefixo, const QString& executavel);
};
