#pragma once

// Code intelligence for files of a project on this computer: which language server serves
// a file, where it runs, and the one-query sessions that ask it for definitions,
// descriptions, references, symbols, diagnostics, call hierarchies and renames. No server
// outlives its query: each one is started in the session root, greeted, asked and ended.
//
// Servers are looked up by name on the PATH, absolute entries only, and a name counts only
// where an executable regular file holds it; a relative entry would resolve inside the
// project the server is started in.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jsonrpc {
class Canal;
}
namespace nucleo {
class Processo;
}

// The server chosen for a file.
struct ServidorLsp {
    QString nome;       // the display name
    QString executavel; // the full path found on the PATH
    QStringList argumentos;

    bool operator==(const ServidorLsp&) const = default;
    // {"nome", "executavel": the executable's base name}.
    Json toJson() const;
};

// The answer of one read-only query.
struct ResultadoLsp {
    QString servidor;
    QString operacao; // "referencias", "simbolos", "diagnosticos", "hover", "definicao", "chamadas"
    Json dados;       // the server's answer, unchanged (null for none)

    Json toJson() const;
};

// One file rewritten by a rename: its absolute normalised path and its whole new content.
struct EdicaoLsp {
    QString caminho;
    QString conteudo;

    bool operator==(const EdicaoLsp&) const = default;
};

// One running language server for one query: the client side of the protocol over the
// server's standard streams (a JSON-RPC channel with "Content-Length" framing: ids from 1,
// answers matched by id), published diagnostics kept per document.
class _SessaoLsp : public QObject {
    Q_OBJECT
public:
    ~_SessaoLsp() override;

    // Starts the server in `raiz` and performs the handshake; every request waits at most
    // `limiteMs`. The process is killed when the handshake fails.
    static QCoro::Task<std::shared_ptr<_SessaoLsp>> iniciar(ServidorLsp servidor, QString raiz, qint64 limiteMs);

    // The answer's "result" (null when absent). Fails with the server's rendered error, with
    // the last error text when the server ends, or with the time-out after the limit.
    QCoro::Task<Json> pedir(QString metodo, Json params);
    void notificar(const QString& metodo, Json params);
    // Sends the file's whole text ("textDocument/didOpen", version 1), read beneath the
    // project root `raiz` (lsp::lerDoProjeto). Throws when it cannot be read as UTF-8.
    void abrirDocumento(const QString& raiz, const QString& caminho);
    // The diagnostics published for the file, waited for at most 3 s (empty after that).
    QCoro::Task<Json> esperarDiagnosticos(QString caminho);
    // shutdown (2 s), exit, then the server's whole tree is stopped (SIGTERM, SIGKILL after
    // 2 s) and seen gone. Never fails.
    QCoro::Task<> fechar();

    const Json& capacidades() const { return _capacidades; }
    // The server's process tree; null when it never started.
    const nucleo::Processo* processo() const { return _processo.get(); }
    const QString& ultimoErro() const { return _ultimoErro; }

    // The language id sent with an opened document, by extension.
    static QString _linguagem(const QString& caminho);
    // The "error" member of an answer as the failure shows it ({code: -32601, message: …}).
    static QString textoDoErroParaTeste(const Json& erro);

private:
    _SessaoLsp();
    struct Espera;
    // Throws when the session has ended.
    void _exigirAberta() const;
    void _lerSaida();
    void _diagnosticosPublicados(const Json& mensagem);
    void _lerErros();
    void _terminou();
    // The stream broke (a message past the ceiling, a malformed frame): the waiting requests
    // failed with `motivo`; the tree is killed.
    void _cortar(const QString& motivo);

    std::unique_ptr<nucleo::Processo> _processo;
    std::unique_ptr<jsonrpc::Canal> _rpc;
    qint64 _limiteMs = 12'000;
    QHash<QString, Json> _diagnosticos;
    QHash<QString, std::shared_ptr<Espera>> _esperas;
    QString _ultimoErro;
    Json _capacidades = Json::object();
};

// The language-server client. Everything runs on the interface thread. The program's is the
// root's (servicos::lsp(), made in core/app_state/app_state.cpp) and handed down: the screens
// take it from servicos.h, the tool executor from its host.
class Lsp {
public:
    // Name -> full path, or none: every executable lookup goes through the one a client is made
    // with, the PATH lookup below unless given another.
    using AcharExecutavel = std::function<std::optional<QString>(const QString&)>;
    explicit Lsp(AcharExecutavel acharExecutavel = &Lsp::acharNoPathParaTeste);

    // The PATH lookup: absolute entries, executable regular files (links followed).
    static std::optional<QString> acharNoPathParaTeste(const QString& nome);

    // The server for a file, or none.
    std::optional<ServidorLsp> descobrir(const QString& caminho) const;
    // The executable names of a file's candidates, in table order.
    QStringList executaveisPara(const QString& caminho) const;
    // The servers installed here: {"nome", "executavel", "extensoes"}, each server once.
    Json capacidadesInstaladas() const;
    QStringList marcadoresDeRaizPara(const QString& caminho) const;
    // The nearest folder at or above the file, not above the project root, holding a root
    // marker; otherwise the project root as given.
    QString raizDaSessao(const QString& raizDoProjeto, const QString& caminho) const;
    // The checked absolute path of a requested file: the project root as given and the file's
    // real place beneath it (links that stay inside followed). Throws ErroDeEstado for a path
    // or link that leaves the project, for nothing there, and for anything but a regular file.
    static QString alvoLocalParaTeste(const QString& raizDoProjeto, const QString& caminho);
    QString mensagemIndisponivel(const QString& caminho) const;

    // Read-only queries; line and column are 1-based (columns in UTF-16 code units).
    QCoro::Task<ResultadoLsp> referencias(QString raiz, QString caminho, int linha, int coluna);
    QCoro::Task<ResultadoLsp> simbolos(QString raiz, QString caminho);
    QCoro::Task<ResultadoLsp> diagnosticar(QString raiz, QString caminho);
    QCoro::Task<ResultadoLsp> hover(QString raiz, QString caminho, int linha, int coluna);
    QCoro::Task<ResultadoLsp> definicao(QString raiz, QString caminho, int linha, int coluna);
    QCoro::Task<ResultadoLsp> chamadas(QString raiz, QString caminho, int linha, int coluna, bool quemChama,
                                       bool chamadasFeitas);

    // The new contents of every file a rename touches, checked to lie inside the project.
    // Nothing is written.
    QCoro::Task<std::vector<EdicaoLsp>> prepararRenomeacao(QString raiz, QString caminho, int linha, int coluna,
                                                           QString novoNome);
    static std::vector<EdicaoLsp> materializarEdicoes(const QString& raiz, const Json& edicao);
    static QString aplicarEdicoes(const QString& texto, const Json& edicoes);

    // Runs an operation on a fresh session within `limiteMs`; the session is always ended.
    static QCoro::Task<Json> comSessaoParaTeste(ServidorLsp servidor, QString raiz, qint64 limiteMs,
                                                std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao);

    static constexpr qint64 kLimiteConsultaMs = 12'000;
    static constexpr qint64 kLimiteChamadasMs = 15'000;
    static constexpr qint64 kLimiteRenomearMs = 15'000;
    static constexpr qint64 kEsperaDiagnosticosMs = 3'000;

private:
    AcharExecutavel _acharExecutavel;
    struct Preparo {
        QString alvo;
        ServidorLsp servidor;
        QString raizDaSessao;
    };
    Preparo _preparar(const QString& raiz, const QString& caminho) const;
    QCoro::Task<ResultadoLsp> _consultarPosicao(QString metodo, QString operacao, QString raiz, QString caminho,
                                                int linha, int coluna);

    static QStringList _extensoes(const QString& nomeDoServidor);
    static bool _temMarcador(const QString& pasta, const QStringList& marcadores);
    static qsizetype _offset(const QString& texto, const Json& posicao);
};

namespace lsp {
// The file URI of an absolute path ("file://" + percent-encoded path; a folder ends in "/").
QString uriDe(const QString& caminho, bool pasta = false);
// The absolute normalised form of a path (segments resolved by text, links not resolved).
QString normalizado(const QString& caminho);
// What is read of a project file for a server (the opened document, a rename's files).
inline constexpr qint64 kMaiorDocumento = 8'388'608;
// The largest message a server may send; one that passes it ends the session.
inline constexpr qint64 kMaiorMensagem = 33'554'432;
// The bytes of a project file opened through the fence beneath `raiz` and read within
// `teto`. Throws ErroDeEstado in the person's words: "Arquivo fora da pasta do projeto." for
// a path or link that leaves it, "Arquivo não encontrado: …" for nothing there or anything
// but a regular file, else the fence's or the reader's sentence.
QByteArray lerDoProjeto(const QString& raiz, const QString& caminho, qint64 teto);
} // namespace lsp
