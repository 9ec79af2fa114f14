#pragma once

// The models of the local API server that are in memory. The server offers a fixed list of
// profiles for one start; a profile is loaded into an inference engine only when a request asks
// for it, up to four at a time and within a memory budget, and idle ones are unloaded, least
// recently used first, when a new one needs room. Each loaded profile serves one request at a
// time. The pool never starts engines itself: its loader (given by the controller) starts a
// dedicated engine or lends the main one and says where it listens.
//
// Acquisitions and the closing run one at a time in call order, so a slow load makes every
// other acquisition wait behind it (requests already holding their profile go on). Giving a
// hold back takes effect at once.

#include "core/base/fila_serial.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A refusal of the local API server: the HTTP status, the code and the message of the error
// answer the caller receives.
class FalhaApiLocal : public std::exception {
public:
    FalhaApiLocal(int status, QString codigo, QString mensagem);
    const char* what() const noexcept override { return _utf8.constData(); }

    int status;
    QString codigo;
    QString mensagem;

private:
    QByteArray _utf8;
};

// One profile the server offers.
struct ModeloApiLocal {
    QString id;
    qint64 bytesRam = 0;
    qint64 bytesVram = 0;
    bool pesado = false;
    // Serves "/v1/embeddings" only; otherwise the two completion routes only.
    bool embedding = false;
};

// Where a loaded profile is served.
struct DestinoApiLocal {
    QUrl uri; // "http://127.0.0.1:<port>/v1"
    QString chave;
    // The model name sent to the engine in place of the requested id (a lent main engine).
    std::optional<QString> modelo;
    // Whether the engine still serves this profile (a lent main engine).
    std::function<bool()> disponivel;
    // Unloads: stops a dedicated engine; nothing for the lent main engine.
    std::function<QCoro::Task<>()> liberar;
};

// One request's hold on a loaded profile. liberar gives it back; only its first call counts.
struct UsoModeloApi {
    DestinoApiLocal destino;
    std::function<void()> liberar;
};

// "Qwen2.5 Coder 7B" -> "qwen2.5-coder-7b": lower case, every character outside a-z 0-9 . _ -
// as "-", leading characters other than a-z 0-9 dropped, at most 145 characters (with the
// file hash and the suffix an id stays within 180); "modelo-local" when nothing is left.
QString nomeSeguroDoModeloApi(const QString& apelido);

class ModelosApiLocal {
public:
    using Carregar = std::function<QCoro::Task<DestinoApiLocal>(ModeloApiLocal)>;
    static constexpr int kMaximoCarregados = 4;

    // Throws std::invalid_argument "Invalid model descriptor" for an id outside
    // "^[a-z0-9][a-z0-9._:-]{0,179}$", a repeated id or a negative size.
    ModelosApiLocal(Carregar carregar, QList<ModeloApiLocal> modelos, qint64 orcamentoRam,
                    qint64 orcamentoVram);
    ~ModelosApiLocal();

    // A hold on the loaded profile, loading it first when needed; fails with FalhaApiLocal or
    // with the loader's failure.
    QCoro::Task<UsoModeloApi> adquirir(QString id);
    // Refuses further acquisitions and unloads everything.
    QCoro::Task<> fechar();

    const QList<ModeloApiLocal>& modelos() const { return _modelos; }
    // Ids of the loaded profiles, in load order.
    QStringList carregados() const;
    qint64 orcamentoRam() const { return _orcamentoRam; }
    qint64 orcamentoVram() const { return _orcamentoVram; }

private:
    struct Carregado {
        ModeloApiLocal modelo;
        DestinoApiLocal destino;
        int usos = 0;
        qint64 ultimoUso = 0;
    };
    struct Estado {
        std::vector<Carregado> carregados; // in load order
        bool fechado = false;
    };
    QCoro::Task<UsoModeloApi> _adquirirAgora(QString id);
    QCoro::Task<> _fecharAgora();
    bool _cabe(const ModeloApiLocal& m) const;

    Carregar _carregar;
    QList<ModeloApiLocal> _modelos;
    qint64 _orcamentoRam;
    qint64 _orcamentoVram;
    std::shared_ptr<Estado> _estado;
    FilaSerial _serial;
};
