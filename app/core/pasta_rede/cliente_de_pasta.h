#pragma once

// The client of a folder that another device of the person shares on the local network:
// every file operation of a network-folder project goes through one `ClienteDePasta` to
// that device's sharing server (plain HTTP on the LAN, a bearer key received at pairing),
// never through the account server. `PastasEmRede::de` gives the client of a project.
//
// Refusals come as `ErroDePasta` with a sentence for the person; a missing file's begins
// with "Não achei esse arquivo". Reads never hold more than their limit: the declared
// length is looked at first, the body is counted as it arrives and the request is cut at
// the limit, so a device that lies about a size cannot fill this computer's memory.

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/projeto.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
namespace transport {
class RespostaHttp;
}

// A refusal of the sharing device, or a failure of the link to it; `mensagem()` is for the person.
class ErroDePasta : public ErroDeEstado {
public:
    using ErroDeEstado::ErroDeEstado;
};

// A limited read whose file is larger than its limit: nothing of it was kept.
class LimiteDeLeituraDaPasta : public std::runtime_error {
public:
    LimiteDeLeituraDaPasta() : std::runtime_error("limite de leitura da pasta") {}
};

class ClienteDePasta {
public:
    // The sharing device's IPv4 address, its HTTP port and the bearer key from pairing.
    ClienteDePasta(QString host, int porta, QString chave);
    ~ClienteDePasta();
    ClienteDePasta(const ClienteDePasta&) = delete;
    ClienteDePasta& operator=(const ClienteDePasta&) = delete;

    const QString& host() const { return _host; }
    int porta() const { return _porta; }
    const QString& chave() const { return _chave; }

    // The device's description ("aparelho", "raiz", "pasta", "resourcesV1").
    QCoro::Task<Json> ola();
    // The folder's direct entries as the device lists them.
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> listar(QString pasta);
    // The whole file; with `maxBytes` a larger file raises LimiteDeLeituraDaPasta. The
    // body must arrive within `prazoMs` of the request.
    QCoro::Task<QByteArray> lerBytes(QString caminho, std::optional<qint64> maxBytes = std::nullopt,
                                     qint64 prazoMs = 5'000);
    // At most the first `quantos` bytes: the rest of a longer file is never read.
    QCoro::Task<QByteArray> lerInicio(QString caminho, qint64 quantos, qint64 prazoMs = 20'000);
    // As lerBytes; none when the file does not exist.
    QCoro::Task<std::optional<QByteArray>> lerBytesSeExistir(QString caminho, std::optional<qint64> maxBytes);
    // Written whole or not at all; a device that reports another byte count than sent fails.
    QCoro::Task<> gravarBytes(QString caminho, QByteArray bytes);
    QCoro::Task<bool> existe(QString caminho);
    // Files below `pasta` whose path relative to it the expression finds (at most 200, size 0).
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> buscar(QString pasta, QString expressao);
    QCoro::Task<> mover(QString de, QString para);
    QCoro::Task<> criarPasta(QString caminho);
    QCoro::Task<> criarArquivo(QString caminho);
    // A folder is never removed.
    QCoro::Task<> remover(QString caminho);
    // Cuts the requests in flight; later calls fail.
    void fechar();

    // A missing file's refusal.
    static bool ehArquivoAusente(const ErroDePasta& e);

private:
    QUrl _url(const QString& rota, const QUrlQuery& consulta) const;
    // Sends with the key; a status of 400 and above becomes ErroDePasta.
    QCoro::Task<std::unique_ptr<transport::RespostaHttp>> _pedir(const char* metodo, QUrl url,
                                                                 QByteArray corpo = {},
                                                                 qint64 limiteMs = 20'000);
    // The body of an answer, at most `limite` bytes within `prazoMs`: beyond the limit
    // `cortar` keeps the first `limite` bytes, else LimiteDeLeituraDaPasta.
    QCoro::Task<QByteArray> _corpoLimitado(std::unique_ptr<transport::RespostaHttp> resposta, qint64 limite,
                                           qint64 prazoMs, bool cortar);
    QCoro::Task<Json> _json(const char* metodo, QString rota, QUrlQuery consulta, QByteArray corpo = {});

    QString _host;
    int _porta;
    QString _chave;
    std::unique_ptr<QNetworkAccessManager> _http;
};

// The clients of the network-folder projects, one per place: two projects of the same name
// on different devices never share one, and a project paired again gets a new client.
class PastasEmRede {
public:
    static PastasEmRede& instance();
    // None for no project, one that is not a network folder, or one not paired (no key).
    std::shared_ptr<ClienteDePasta> de(const std::optional<Projeto>& projeto);
    // Drops (and closes) the clients of the projects of that name.
    void fechar(const QString& nome);

private:
    struct Guardado {
        QString nome;
        std::shared_ptr<ClienteDePasta> cliente;
    };
    QHash<QString, Guardado> _clientes;
};
