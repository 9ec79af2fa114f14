#pragma once

// Device pairing: the 8-character code, the package carried (one provider profile
// with its key), the sealed envelope around it (PBKDF2-SHA-256 + AES-256-GCM) and
// the small client of the rendezvous box on the account server. Every derivation
// runs in a worker thread of its own; the interface thread only awaits its bytes.

#include "core/base/json.h"
#include "core/registros/models_provedor.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

class QNetworkAccessManager;

// A failure a person can cause or meet; the message is ready to show.
class PareamentoErro : public std::exception {
public:
    explicit PareamentoErro(QString mensagem);
    const char* what() const noexcept override { return _utf8.constData(); }
    QString mensagem;

private:
    QByteArray _utf8;
};

// A malformed code, or an envelope that does not open with it.
class CodigoErrado : public PareamentoErro {
    using PareamentoErro::PareamentoErro;
};

// An envelope that cannot be read or comes from another format version.
class PareamentoIlegivel : public PareamentoErro {
    using PareamentoErro::PareamentoErro;
};

class PareamentoExpirado : public PareamentoErro {
    using PareamentoErro::PareamentoErro;
};

// The rendezvous refused a call or returned no envelope.
class RendezvousErro : public PareamentoErro {
public:
    RendezvousErro(QString mensagem, QString tipo, int status);
    // The box does not exist (any more).
    bool naoEncontrado() const;
    QString tipo;
    int status = 0;
};

// The package carried: fixed at construction.
struct Pacote {
    ProviderProfile provedor; // without models and per-model information
    QString chave;
    qint64 criadoEm = 0; // ms
    qint64 expiraEm = 0; // ms
    QString origem;

    static constexpr qint64 vidaMs = 120'000;

    static Pacote deProvedor(const ProviderProfile& perfil, const QString& chave, const QString& origem);
    Json toJson() const;
    // Throws json::ErroDeFormato when "provedor" is not an object or not a profile.
    static Pacote fromJson(const Json& objeto);
    bool vencido() const;
};

class Pareamento {
public:
    static constexpr char kAlfabeto[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    static constexpr int kTamanhoDoCodigo = 8;
    static constexpr int kIteracoes = 210'000;
    static constexpr char kAlgoritmo[] = "pbkdf2-sha256/aes-gcm-256";
    // Prefix of every QR text.
    static constexpr char16_t kPrefixoDoQr[] = u"lumorapair:1:";

    static QString normalizar(const QString& texto);
    static QString formatar(const QString& texto);
    static bool codigoCompleto(const QString& texto);
    static QString novoCodigo();
    static QString textoDoQr(const QString& codigo, const QString& envelope);

    // The envelope's transport form (base64url of its JSON text).
    static QCoro::Task<QString> cifrar(Pacote pacote, QString codigo);
    // Throws CodigoErrado, PareamentoIlegivel or PareamentoExpirado.
    static QCoro::Task<Pacote> decifrar(QString envelope, QString codigo);
    // 16 characters, the same for the same code on every device.
    static QCoro::Task<QString> idDaCaixa(QString codigo);

    // Sealing with a given salt and nonce (fresh random ones in cifrar).
    static QCoro::Task<QString> selar(QByteArray textoClaro, qint64 expiraEm, QString codigo, QByteArray sal,
                                      QByteArray nonce);
    // PBKDF2-HMAC-SHA-256, 32 bytes, in a worker thread of its own.
    static QCoro::Task<QByteArray> derivarParaTeste(QString codigo, QByteArray sal, int iteracoes);
    // The same derivation on the calling thread (for the worker and benchmarks).
    static QByteArray derivarAqui(const QByteArray& senha, const QByteArray& sal, int iteracoes);

    static QString base64url(const QByteArray& bytes);
    // Pads with "=" first; nullopt when it does not decode.
    static std::optional<QByteArray> deBase64url(const QString& texto);
};

// The client of the rendezvous box. No account key or information is ever sent.
class Rendezvous {
public:
    // The account server's public default base URL unless one is given.
    static QString& basePadrao();
    explicit Rendezvous(std::optional<QString> baseUrl = std::nullopt,
                        QNetworkAccessManager* cliente = nullptr);

    QUrl _url(const std::optional<QString>& idDaCaixa = std::nullopt) const;
    // The box's expiry as the server states it (ms; 0 when it states none).
    QCoro::Task<qint64> publicar(QString envelope, QString idDaCaixa) const;
    // Throws RendezvousErro (naoEncontrado for a missing box, "pairing_empty" for an empty one).
    QCoro::Task<QString> buscar(QString idDaCaixa) const;
    // Never fails.
    QCoro::Task<> apagar(QString idDaCaixa) const;

    const QString& baseUrl() const { return _baseUrl; }

private:
    // The calls keep copies of what they need, so a task may outlive its Rendezvous.
    static QCoro::Task<Json> _pedir(QByteArray verbo, QUrl url, QByteArray corpo,
                                    QNetworkAccessManager* cliente);
    static QCoro::Task<qint64> _publicar(QUrl url, QByteArray corpo, QNetworkAccessManager* cliente);
    static QCoro::Task<QString> _buscar(QUrl url, QNetworkAccessManager* cliente);
    static QCoro::Task<> _apagar(QUrl url, QNetworkAccessManager* cliente);
    QString _baseUrl;
    QNetworkAccessManager* _cliente;
};
