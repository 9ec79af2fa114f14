#pragma once

// The phone's side of the bridge (a desktop can pair with another computer as well):
// PonteDoCelular keeps the paired computers and opens one sealed connection per computer
// when one is needed, racing the computer's LAN endpoints first and the relay second;
// ConexaoComPc is one open connection with its hello, state requests and chat streams;
// CofreDoSistema keeps this side's private keys and the list in the secret store, per
// signed-in account.

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "ia_local/ponte/ponte_cripto.h"
#include "ia_local/ponte/ponte_protocolo.h"
#include "ia_local/ponte/ponte_transporte.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class CofreSeguro;

// A pairing whose computer gave no answer: the channel ended without a frame or the wait ran
// out. Not a connection failure: the computer was reached.
class PareamentoSemResposta : public std::runtime_error {
public:
    explicit PareamentoSemResposta(const std::string& motivo) : std::runtime_error(motivo) {}
};

// The computer refused this phone; the reason is its "motivo".
class PonteRecusada : public std::runtime_error {
public:
    explicit PonteRecusada(QString motivo)
        : std::runtime_error("ponte recusada: " + motivo.toStdString()), _motivo(std::move(motivo)) {}
    const QString& motivo() const { return _motivo; }

private:
    QString _motivo;
};

struct PcPareado {
    QString pc;
    QString nome;
    QByteArray pub;
    QString ap;
    QStringList e;
    // "Se o PC não responder, usar a nuvem do Lumora": kept and shown, off for a new computer.
    bool nuvem = false;
    qint64 criado = 0;

    // The chat provider that stands for this computer: "ponte-pc-" and its id.
    QString idDoProvedor() const { return QStringLiteral("ponte-pc-") + pc; }

    Json toJson() const;
    static PcPareado deJson(const Json& o);
};

// The secret store's entries of the bridge, each named "<key>@<account id>" (or
// "@sem-conta" when nobody is signed in).
class CofreDoSistema {
public:
    CofreDoSistema(CofreSeguro& cofre, std::function<std::optional<QString>()> conta);
    QCoro::Task<std::optional<QString>> ler(QString chave);
    QCoro::Task<> gravar(QString chave, QString texto);
    QCoro::Task<> apagar(QString chave);
    QCoro::Task<> gravarLista(QString jsonDaLista);

private:
    CofreSeguro& _cofre;
    std::function<std::optional<QString>()> _conta;

    QString _nome(const QString& chave) const;
};

// The frames of one chat, in order: "sse", "resp", then "fim"; or one "erro".
class FluxoDoChat {
public:
    // The next frame; none once the chat ended.
    QCoro::Task<std::optional<Json>> proximo();
    // Stops the chat; the computer is told while the connection is open.
    void cancelar();
    const QString& id() const { return _id; }

    struct Estado {
        std::deque<Json> quadros;
        bool fim = false;
        espera_com_prazo::Gatilho gatilho;
    };
    FluxoDoChat(QString id, std::function<void()> aoCancelar)
        : _id(std::move(id)), _aoCancelar(std::move(aoCancelar)) {}
    void _entregar(Json quadro);
    void _terminar();

private:
    QString _id;
    std::function<void()> _aoCancelar;
    std::shared_ptr<Estado> _estado = std::make_shared<Estado>();
};

class ConexaoComPc : public std::enable_shared_from_this<ConexaoComPc> {
public:
    static constexpr qint64 kEsperaDoOlaMs = 8'000;
    static constexpr qint64 kEsperaDoEstadoMs = 6'000;

    // The phone's hello on `canal`; PonteRecusada, PonteCifraErro, PonteSemConexao or a
    // timeout. The channel is closed on every failure.
    static QCoro::Task<std::shared_ptr<ConexaoComPc>> abrir(std::shared_ptr<CanalDaPonte> canal, PcPareado pc,
                                                            QByteArray privada);
    ~ConexaoComPc();

    QCoro::Task<Json> estado();
    // A chat with its own id; when the connection is no longer open, one 503 "pc_offline".
    std::shared_ptr<FluxoDoChat> chat(Json corpo);
    void fechar();
    bool aberta() const { return _aberta; }
    bool revogada() const { return _revogada; }
    QString via() const { return _canal->via(); }
    const Json& estadoDoOla() const { return _estadoDoOla; }
    std::function<void(ConexaoComPc*)> aoCair;

private:
    ConexaoComPc(std::shared_ptr<CanalDaPonte> canal, std::shared_ptr<SessaoCifrada> cifra, Json estado);
    QCoro::Task<> _ouvir();
    QCoro::Task<> _chegou(QString quadro);
    QCoro::Task<> _enviar(Json quadro);
    void _caiu();

    std::shared_ptr<CanalDaPonte> _canal;
    std::shared_ptr<SessaoCifrada> _cifra;
    Json _estadoDoOla;
    std::map<QString, std::weak_ptr<FluxoDoChat>> _chats;
    struct PedidoDeEstado {
        std::optional<Json> resposta;
        bool falhou = false;
        espera_com_prazo::Gatilho gatilho;
    };
    std::shared_ptr<PedidoDeEstado> _pedidoDeEstado;
    bool _aberta = true;
    bool _revogada = false;
    quint64 _contador = 0;
};

class PonteDoCelular : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kEsperaDoPareamentoMs = 15'000;
    static constexpr qint64 kCorridaMs = 3'000;
    static constexpr qint64 kListaDoRepasseMs = 8'000;

    using FonteDaCredencial = std::function<QCoro::Task<std::optional<CredencialDaConta>>()>;
    PonteDoCelular(std::unique_ptr<CofreDoSistema> cofre, FonteDaCredencial credencial = {},
                   QStringList enderecosExtras = {}, QObject* pai = nullptr);
    ~PonteDoCelular() override;

    // Reads the stored list back (an unreadable list is left as none).
    QCoro::Task<> carregar();
    const PcPareado* pc(const QString& id) const;
    const QList<PcPareado>& pcs() const { return _pcs; }
    // "procurando", "casa", "nuvem", "offline" or "revogado".
    QString estadoDe(const QString& pc) const { return _estados.value(pc, QStringLiteral("procurando")); }
    QString modeloDe(const QString& pc) const { return _modelos.value(pc); }
    QString motorDe(const QString& pc) const { return _motores.value(pc); }

    // ConviteInvalido, PonteRecusada, PonteCifraErro, PonteSemConexao("pc_offline") (no way
    // opened, or the relay said the computer is offline), PareamentoSemResposta.
    QCoro::Task<PcPareado> parear(QString convite, QString nomeDoAparelho);
    QCoro::Task<> esquecer(QString pc);
    // Sets the computer's cloud flag, saves and tells the listeners; an unknown id does nothing.
    QCoro::Task<> definirNuvemSeSumir(QString pc, bool valor);
    // Concurrent calls for one computer share one attempt.
    QCoro::Task<std::shared_ptr<ConexaoComPc>> conectar(QString pc);
    QCoro::Task<> atualizarEstados();
    // Closes every connection, the ones still being opened included: an attempt under way
    // when this is called ends with none.
    QCoro::Task<> encerrar();

    // Races the endpoints; the first to connect wins, later ones are closed; 3 s at most.
    static QCoro::Task<std::shared_ptr<CanalDaPonte>> primeiroQueConectaParaTeste(QStringList enderecos);

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<std::shared_ptr<ConexaoComPc>> _conectar(QString pc);
    QCoro::Task<std::optional<QByteArray>> _privada(QString pc);
    void _absorverEstado(const QString& pc, const Json& estado);
    void _definir(const QString& pc, const QString& estado);
    QCoro::Task<> _salvarLista();

    std::unique_ptr<CofreDoSistema> _cofre;
    FonteDaCredencial _credencial;
    QStringList _extras;
    QList<PcPareado> _pcs;
    QHash<QString, QString> _estados;
    QHash<QString, QString> _modelos;
    QHash<QString, QString> _motores;
    QHash<QString, std::shared_ptr<ConexaoComPc>> _conexoes;
    struct Tentativa {
        bool fim = false;
        std::shared_ptr<ConexaoComPc> resultado;
        espera_com_prazo::Gatilho gatilho;
    };
    QHash<QString, std::shared_ptr<Tentativa>> _tentativas;
    // Raised by encerrar(): an attempt begun before it keeps no connection it opens.
    quint64 _encerramentos = 0;
    QHash<QString, QByteArray> _chaves;

    QCoro::Task<std::shared_ptr<CanalDaPonte>> _abrirCano(QString pc, QStringList enderecos, bool soCasa,
                                                          bool soNuvem);
};
