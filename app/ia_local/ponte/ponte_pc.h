#pragma once

// The computer's side of the phone bridge. PonteDoPc keeps the bridge identity and the
// paired devices in "ponte.json" (owner-only; the private key in the secret store), listens on the LAN (TCP
// and discovery) while local AI is on and the person lets phones use this computer, keeps a relay listener
// while an account credential exists, and runs one session per connection: a pairing from a pending
// invitation, or the sealed hello of a paired phone followed by its requests (state, machine snapshot,
// switching local AI, chats streamed from the local engine). Relay channels of the team kind carry one plain
// team request each.
//
// Not yet: no re-sync on an account change; no team list feeds the card's teams section.

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "ia_local/ia_local.h"
#include "ia_local/ponte/ponte_protocolo.h"
#include "ia_local/ponte/ponte_transporte.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

struct AparelhoPareado {
    QString id;
    QString nome;
    QByteArray pub; // X25519 public key, 32 bytes
    qint64 criado = 0;
    qint64 visto = 0;
    QString via; // "casa" or "nuvem"

    Json paraJson() const;
    static AparelhoPareado deJson(const Json& o);
};

class _SessaoNoPc;
class CofreSeguro;

class PonteDoPc : public QObject {
    Q_OBJECT
public:
    using AcaoDoMotor = std::function<QCoro::Task<>(bool ligar)>;
    using FonteDoRetrato = std::function<QCoro::Task<Json>()>;
    using VisaoDoMotor = std::function<MotorParaPonte()>;
    using FonteDaCredencial = std::function<QCoro::Task<std::optional<CredencialDaConta>>()>;

    // Live sessions of each route (the LAN's, the relay's), beyond which the oldest that has
    // proven nothing gives way, or else the new connection is dropped. A session that only
    // waits to close (after a refusal or a pairing) holds no slot.
    static constexpr int kSessoesMaximas = 16;
    static constexpr qint64 kIntervaloDoVistoMs = 60'000;
    // What "ponte.json" may weigh when read.
    static constexpr qint64 kTetoDoArquivo = 4 * 1024 * 1024;
    // Team requests per team: at most this many in flight and this many started per minute.
    static constexpr int kPedidosDeEquipeEmCurso = 2;
    static constexpr int kPedidosDeEquipePorMinuto = 20;
    // Team channels that may wait for their request, per allowed team.
    static constexpr int kEsperasDeEquipePorEquipe = 4;

    // `cofre` keeps the computer's private key (under "ponte_pc_chave_" and the PC id); without
    // one the key lives in memory only and a new identity is made at every load.
    PonteDoPc(AcaoDoMotor acaoDoMotor, FonteDoRetrato retrato, VisaoDoMotor motor,
              FonteDaCredencial credencial = {}, CofreSeguro* cofre = nullptr, QObject* pai = nullptr);
    ~PonteDoPc() override;

    QCoro::Task<> carregar(QString pastaDaIaLocal);
    // Never fails towards the caller; saves run one after another.
    QCoro::Task<> salvar();
    QCoro::Task<> sincronizar(bool iaLigada);
    QCoro::Task<> encerrar();

    // The host name, or "PC".
    static QString nome();
    std::optional<quint16> portaEmUso() const;

    // Clears the pending invitations and makes one valid for 300 s.
    QCoro::Task<ConviteDaPonte> novoConvite();
    void cancelarConvites();
    QCoro::Task<> revogar(QString aparelho);
    QCoro::Task<> definirEquipe(QString equipe, bool permitida);
    QCoro::Task<> definirUsarNoCelular(bool valor, bool iaLigada);
    QCoro::Task<> definirControleRemoto(bool valor, bool iaLigada);

    bool usarNoCelular() const { return _usarNoCelular; }
    bool controleRemoto() const { return _controleRemoto; }
    bool ativa() const { return _ativa; }
    bool redeDesejada() const { return _redeDesejada; }
    bool nuvemConectada() const;
    bool temCredencial() const { return _temCredencial; }
    const QList<AparelhoPareado>& aparelhos() const { return _aparelhos; }
    QStringList equipes() const;
    int sessoesAtivas() const { return int(_sessoes.size()); }
    // Relay channels open (sessions and team requests).
    int canaisDaNuvem() const { return _escuta ? _escuta->canaisAbertos() : 0; }
    const QString& pc() const { return _pc; }
    const QByteArray& publica() const { return _publica; }
    QString caminhoDoArquivo() const { return _arquivo; }

    // Where the LAN part listens (every IPv4 address, 47815 and 47816 unless changed).
    void definirEscutaParaTeste(const QHostAddress& endereco, quint16 portaTcp, quint16 portaDaDescoberta);

Q_SIGNALS:
    void mudou();
    void pareado(const QString& nomeDoAparelho);

private:
    friend class _SessaoNoPc;

    QCoro::Task<> _aplicar();
    QCoro::Task<> _subir();
    QCoro::Task<> _descer();
    void _ajustarRede();
    QCoro::Task<> _ajustarNuvem();
    void _aceitar(std::unique_ptr<CanalTcp> canal);
    void _novaSessao(std::shared_ptr<CanalDaPonte> canal);
    void _aoCanalDaNuvem(std::shared_ptr<CanalNuvemPc> canal);
    // Whether the route (LAN or relay) has a slot, making one when an unproven session can go.
    bool _vagaNaRota(bool pelaRede);
    void _canalDeEquipe(std::shared_ptr<CanalNuvemPc> canal);
    void _recusarPedidoDaEquipe(const std::shared_ptr<CanalNuvemPc>& canal, const char* tipo);
    QCoro::Task<> _esperarPedidoDaEquipe(std::shared_ptr<CanalNuvemPc> canal);
    void _pedidoDaEquipeLido(std::shared_ptr<CanalNuvemPc> canal, const QString& quadro);
    QCoro::Task<> _servirPedidoDaEquipe(std::shared_ptr<CanalNuvemPc> canal, QString equipe, Json mensagens);
    void _registrarVisto(const QString& aparelho, const QString& via);
    QCoro::Task<> _salvarAgora();
    QString _nomeNoCofre() const;
    // Writes the private key to the vault; false when there is none or it refused.
    QCoro::Task<bool> _guardarChave();
    // The private key in memory, read from the vault again when a load could not reach it.
    QCoro::Task<bool> _chaveDisponivel();
    const AparelhoPareado* _aparelho(const QString& id) const;
    // The endpoints phones are told: this machine's private addresses when listening on every
    // address, else the one address listened on.
    QCoro::Task<QStringList> _enderecos(quint16 porta) const;

    AcaoDoMotor _acaoDoMotor;
    FonteDoRetrato _retrato;
    VisaoDoMotor _motor;
    FonteDaCredencial _credencial;
    CofreSeguro* _cofre = nullptr;

    bool _usarNoCelular = false;
    bool _controleRemoto = false;
    QString _pc;
    QByteArray _privada;
    QByteArray _publica;
    QList<AparelhoPareado> _aparelhos;
    std::set<QString> _equipes;
    QString _arquivo;

    QHostAddress _enderecoDeEscuta = QHostAddress::AnyIPv4;
    quint16 _portaTcp = PonteProtocolo::kPortaTcp;
    quint16 _portaDaDescoberta = PonteProtocolo::kPortaDaDescoberta;
    std::unique_ptr<OuvinteTcpDaPonte> _ouvinte;
    std::unique_ptr<DescobertaDaPonte> _descoberta;
    std::unique_ptr<EscutaDoPc> _escuta;
    std::optional<CredencialDaConta> _credencialDaEscuta;
    std::set<std::shared_ptr<_SessaoNoPc>> _sessoes;
    // Pending invitations in the order they were made, under base64url of their secret.
    std::vector<std::pair<QString, ConviteDaPonte>> _convites;
    bool _ativa = false;
    bool _desejada = false;
    bool _redeDesejada = false;
    bool _temCredencial = false;
    FilaSerial _aplicacoes;
    FilaSerial _salvamentos;
    // Team request starts (ms) and requests in flight, per team.
    std::map<QString, std::vector<qint64>> _inicioDasEquipes;
    std::map<QString, int> _equipesEmCurso;
    // Team channels waiting for their request.
    int _equipesEsperando = 0;
};
