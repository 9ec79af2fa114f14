#pragma once

// The local preview server: the web pages of a project served on 127.0.0.1, one server per
// root folder, started on first use and reused while the application runs. Each server has
// its own random token: the first address carries it as its first path segment and the
// answer sets a session cookie with it, so relative links keep working; a request with
// neither gets 404. A static server inside the application serves everything but PHP, which
// runs in PHP's own built-in server behind a generated router script. A file is served only
// while, links resolved, it stays inside its root; dot files and dot folders (".env",
// ".git") are never served. Unsaved editor text can be served in place of an HTML file.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>

class PermissoesDoProcesso;
class QProcess;

// A preview that cannot be served; `codigo` names why; `detalhe` is always empty here.
class FalhaServidorPrevia : public std::runtime_error {
public:
    explicit FalhaServidorPrevia(const QString& codigo, const QString& detalhe = {})
        : std::runtime_error(codigo.toStdString()), codigo(codigo), detalhe(detalhe) {}
    const QString codigo;
    const QString detalhe;
};

class ServidorPrevia {
public:
    // The program's is made on the root's host (core/app_state/raiz/objetos_da_previa.cpp).
    static ServidorPrevia& instance();
    static void reiniciarParaTeste();
    // The permission doors a PHP page's start is asked through.
    explicit ServidorPrevia(PermissoesDoProcesso& portas) : _portas(portas) {}
    ~ServidorPrevia();

    struct Aberta {
        QUrl url;
    };
    // The file's loopback address on the server of `raiz`. Throws FalhaServidorPrevia, or the
    // error of a start that failed. With `conteudoAtual` (an editor's unsaved text) that text
    // is served for the file until the next preview of it without one; a PHP file must be saved.
    QCoro::Task<Aberta> abrir(QString arquivo, QString raiz, std::optional<QString> conteudoAtual);
    QCoro::Task<Aberta> abrir(QString arquivo, QString raiz);
    // Stops every server: static ones at once, PHP processes with SIGTERM, then SIGKILL after
    // 2 s; their router scripts are deleted, and so are the copies of loose files they served.
    QCoro::Task<> encerrar();

    // The program looked up with "which" (tests name one that does not exist).
    QString programaPhp = QStringLiteral("php");

    static QString mimeParaTeste(const QString& caminho);
    // The PHP processes and router files alive now (for the tests of `encerrar`).
    QList<qint64> processosPhpParaTeste() const;
    QStringList roteadoresParaTeste() const;

private:
    PermissoesDoProcesso& _portas;
    struct Estatico;
    struct Php;
    QCoro::Task<std::shared_ptr<Estatico>> _servidorEstatico(QString raiz);
    QCoro::Task<std::shared_ptr<Php>> _servidorPhp(QString raiz);
    QCoro::Task<std::shared_ptr<Php>> _criarOuReusarServidorPhp(QString raiz);
    QCoro::Task<std::optional<QString>> _localizarPhp();
    QCoro::Task<bool> _portaAtiva(std::shared_ptr<Php> php);
    QCoro::Task<> _pararPhp(std::shared_ptr<Php> php);

    QHash<QString, std::shared_ptr<Estatico>> _estaticos;
    QHash<QString, std::shared_ptr<Php>> _phps;
    // A PHP start under way for a root: later previews of that root wait for the same one.
    struct Inicio;
    QHash<QString, std::shared_ptr<Inicio>> _phpsIniciando;

    static QString _novoSegredo();
    static QString _nomeCookie(quint16 porta);
    static QString _textoDoRoteador();
};

namespace servidor_previa {
// The sentence for a failure's code.
QString mensagemFalhaServidorPrevia(const FalhaServidorPrevia& falha);
// Equal texts, in a time that does not depend on where they differ.
bool iguaisEmTempoConstante(const QByteArray& a, const QByteArray& b);
} // namespace servidor_previa
