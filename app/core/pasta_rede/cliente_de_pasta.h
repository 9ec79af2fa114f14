#pragma once

// The client of a folder that another device of the person shares on the local network:
// every file operation of a network-folder project goes through one `ClienteDePasta` to
// that device's sharing server (HTTPS on the LAN, the device's certificate pinned and a
// bearer key, both received at pairing), never through the account server. A device
// listed by a search is only a name and an address until pairing proves it holds the code
// the person typed (troca_de_codigo.h); no other certificate is accepted afterwards.
// `PastasEmRede::de` gives the client of a project.
//
// It is the shared folder of a network-folder project (core/projetos/pasta_compartilhada.h):
// refusals come as `ErroDePasta` with a sentence for the person; a missing file's begins
// with "Não achei esse arquivo". Reads never hold more than their limit: the declared
// length is looked at first, the body is counted as it arrives and the request is cut at
// the limit, so a device that lies about a size cannot fill this computer's memory.

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/metricas_projeto.h"
#include "core/projetos/pasta_compartilhada.h"
#include "core/projetos/projeto.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
namespace transport {
class RespostaHttp;
}

// One answer to a discovery probe; two are the same device when address and port are.
struct AparelhoNaRede {
    QString aparelho; // "?" when the answer had none
    QString pasta;
    QString endereco;
    int porta = 0;
    bool operator==(const AparelhoNaRede& o) const { return endereco == o.endereco && porta == o.porta; }
};

class ClienteDePasta;

// What pairing gives: the sharing device's name, a client with the new key, the shared
// folder's name and its absolute path on that device, and the pinned certificate's SHA-256.
struct PareamentoDePasta {
    QString aparelho;
    QByteArray impressao;
    std::shared_ptr<ClienteDePasta> cliente;
    QString pasta;
    QString raiz;
};

class ClienteDePasta : public PastaCompartilhada {
public:
    // ---- Discovery and pairing

    // Where a search sends its probe and how long it listens. The defaults are the
    // broadcast addresses of this computer's interfaces, the fixed port and 2 seconds;
    // tests send to loopback on a port of their own.
    struct OpcoesDaProcura {
        std::optional<QList<QHostAddress>> destinos;
        quint16 porta = 47654;
        qint64 esperaMs = 2'000;
    };
    // The devices that answered, by name without regard to case. Never fails.
    static QCoro::Task<QList<AparelhoNaRede>> procurar(OpcoesDaProcura opcoes);
    static QCoro::Task<QList<AparelhoNaRede>> procurar() { return procurar(OpcoesDaProcura{}); }
    // Pairs with the code the person typed, by the code exchange: the code never travels,
    // and a device that cannot prove it holds the same code (a wrong code, or another device
    // in the middle) gets nothing. Throws ErroDePasta with the sentence to show.
    static QCoro::Task<PareamentoDePasta> parear(QString codigo, QString endereco, int porta);
    // "255.255.255.255", "127.0.0.1", then the /24 broadcast address of each IPv4 address
    // given (loopback and link-local left out), without repeats, in that order.
    static QList<QHostAddress> enderecosDeTransmissao(const QList<QHostAddress>& enderecosDasInterfaces);

    // The sharing device's IPv4 address, its port, the bearer key from pairing and the
    // pinned certificate (lower-case hexadecimal SHA-256). Without a pin nothing is sent.
    ClienteDePasta(QString host, int porta, QString chave, QByteArray impressao);
    ~ClienteDePasta() override;
    ClienteDePasta(const ClienteDePasta&) = delete;
    ClienteDePasta& operator=(const ClienteDePasta&) = delete;

    const QString& host() const { return _host; }
    int porta() const { return _porta; }
    const QString& chave() const { return _chave; }
    const QByteArray& impressao() const { return _impressao; }

    // The device's description ("aparelho", "raiz", "pasta", "resourcesV1").
    QCoro::Task<Json> ola();
    // The metrics of a folder of the device.
    QCoro::Task<MetricasProjeto> metricas(QString pasta);
    // The long tasks running in the shared folder ({"metricsEnabled", "tasks"}); at most
    // 262,144 bytes within 7 seconds of the head. Codes: "resource_snapshot_timeout",
    // "resource_snapshot_too_large", "resource_snapshot_invalid".
    QCoro::Task<Json> recursosDasTarefas();
    // At most 400 entries of a folder under a reference root, which the device checks
    // (real paths, publishable names) and proves by its answer's headers.
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> listarParaReferencia(QString pasta, QString raiz,
                                                                             qint64 prazoMs);
    // The folder's direct entries as the device lists them.
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> listar(QString pasta) override;
    // The whole file; with `maxBytes` a larger file raises LimiteDeLeituraDaPasta. The
    // body must arrive within `prazoMs` of the request. With a reference root the device
    // checks the read (json::ErroDeFormato "reference_limit_invalid" unless 1 <= maxBytes
    // <= 409,600, before any request; "reference_peer_requires_update" when the answer
    // lacks the proof; "reference_too_large"; ErroDePrazo "reference_timeout").
    QCoro::Task<QByteArray> lerBytes(QString caminho, std::optional<qint64> maxBytes = std::nullopt,
                                     qint64 prazoMs = 5'000,
                                     std::optional<QString> raizDaReferencia = std::nullopt);
    // At most the first `quantos` bytes: the rest of a longer file is never read.
    QCoro::Task<QByteArray> lerInicio(QString caminho, qint64 quantos, qint64 prazoMs = 20'000) override;
    // As lerBytes; none when the file does not exist.
    QCoro::Task<std::optional<QByteArray>> lerBytesSeExistir(QString caminho,
                                                             std::optional<qint64> maxBytes) override;
    // Written whole or not at all; a device that reports another byte count than sent fails.
    QCoro::Task<> gravarBytes(QString caminho, QByteArray bytes) override;
    QCoro::Task<bool> existe(QString caminho) override;
    // Files below `pasta` whose path relative to it the expression finds (at most 200, size 0).
    QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> buscar(QString pasta, QString expressao) override;
    QCoro::Task<> mover(QString de, QString para) override;
    QCoro::Task<> criarPasta(QString caminho) override;
    QCoro::Task<> criarArquivo(QString caminho) override;
    // A folder is never removed.
    QCoro::Task<> remover(QString caminho) override;
    // Cuts the requests in flight; later calls fail.
    void fechar();

private:
    QUrl _url(const QString& rota, const QUrlQuery& consulta) const;
    // Sends with the key over the pinned TLS; a status of 400 and above becomes ErroDePasta,
    // an answer head later than `limiteMs` ErroDePrazo "pasta_response_timeout", another
    // certificate ErroDePasta "Esse aparelho não é o que foi pareado. …".
    QCoro::Task<std::unique_ptr<transport::RespostaHttp>> _pedir(const char* metodo, QUrl url,
                                                                 QByteArray corpo = {},
                                                                 qint64 limiteMs = 20'000);
    // The body of an answer, at most `limite` bytes within `prazoMs`: beyond the limit
    // `cortar` keeps the first `limite` bytes, else LimiteDeLeituraDaPasta.
    QCoro::Task<QByteArray> _corpoLimitado(std::unique_ptr<transport::RespostaHttp> resposta, qint64 limite,
                                           qint64 prazoMs, bool cortar);
    QCoro::Task<Json> _json(const char* metodo, QString rota, QUrlQuery consulta, QByteArray corpo = {});
    // A read under one deadline; with a reference root the answer must carry its proof.
    QCoro::Task<QByteArray> _respostaLimitada(QString rota, QUrlQuery consulta, qint64 limite, qint64 prazoMs,
                                              std::optional<QString> raiz);

    QString _host;
    int _porta;
    QString _chave;
    QByteArray _impressao;
    std::unique_ptr<QNetworkAccessManager> _http;

    // The same for this computer's interfaces.
    static QList<QHostAddress> _enderecosDeTransmissao();
};

// The clients of the network-folder projects, one per place: two projects of the same name
// on different devices never share one, and a project paired again gets a new client.
class PastasEmRede {
public:
    // The program's clients are the root's, handed down; screens take them from servicos.h.

    // Makes the clients `pastas` answers (asked at each use, so they are made when first needed)
    // the shared folders of the projects wing (PastaCompartilhada::de). Called once at start-up,
    // before any project opens.
    static void ligarAosProjetos(std::function<PastasEmRede&()> pastas);
    // None for no project, one that is not a network folder, or one not paired (no key or
    // no pinned certificate).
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
