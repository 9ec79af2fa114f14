#pragma once

// The account session: the signed-in account, the local owner, this device, the events stream, usage and the
// house's services. Split by concern: conta.cpp (the snapshot and the owner switch), bandeja_uso.cpp (the
// tray's usage and the usage counters), entrada_na_conta.cpp (signing in and out), eventos.cpp (the events
// stream and the network marks), aparelho.cpp (this device, push, the unread count), servicos_da_casa.cpp
// and nuvem_da_casa.cpp (the house's MCP server, search, hook executors and cloud).
//
// Concurrency: everything runs on the interface thread. Loads of the account that may be stale are checked
// after every wait against the account generation; concurrent callers share one creation of the device id.

#include "core/app_state/conta/dono_local.h"
#include "core/base/json.h"
#include "core/conta/freio_de_recusa.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/pesquisa_web.h"
#include "core/registros/vida_do_processo.h"
#include "core/registros/zu_account.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class FluxoDeEventosZu;
class PushLumora;
class VigiaDeTarefasLongas;
class ZuSync;
struct ZuDeletedConversation;
struct ZuEvent;
struct ZuSessao;

namespace relogio {
class Temporizador;
}

// What SessaoDaConta needs of its neighbours; the central state implements it.
class AnfitriaoDaSessaoDaConta : public LeituraDosProvedores, public VidaDoProcesso {
public:
    virtual ~AnfitriaoDaSessaoDaConta() = default;

    // ---- Provider profiles
    virtual std::optional<ProviderProfile> provedorDaCasa() const = 0;
    virtual QCoro::Task<> salvarProvedor(ProviderProfile perfil, std::optional<QString> apiKey) = 0;
    virtual QCoro::Task<> definirProvedorAtivo(QString id) = 0;
    virtual QCoro::Task<> removerProvedor(QString id) = 0;
    virtual QCoro::Task<QStringList> buscarModelos(ProviderProfile perfil) = 0;

    // ---- Account sync
    virtual QCoro::Task<> sincronizarEspaco() = 0;
    virtual QCoro::Task<> sincronizarMcps() = 0;
    virtual QCoro::Task<> sincronizarAutomacoesConta() = 0;
    // Pulls that server conversation when it is newer here.
    virtual QCoro::Task<> puxarConversaDaConta(ProviderProfile perfil, ZuSync cliente, QString idRemoto,
                                               qint64 revisao) = 0;
    virtual QCoro::Task<bool> aplicarExclusaoRemota(ZuDeletedConversation registro) = 0;
    // Forgets the armed retry of the conversation mirror and its notice.
    virtual void esquecerNovaSync() = 0;
    // Counts the local owner's memories again and notifies.
    virtual QCoro::Task<> contarMemorias() = 0;

    // ---- What belonged to the previous local owner
    virtual void fecharConversaAberta() = 0;
    // Cancels every live turn and forgets its session.
    virtual void cancelarTurnos() = 0;
    virtual void esquecerFilasNaMemoria() = 0;
    // The workspace's project of each conversation.
    virtual void esquecerProjetosDoEspaco() = 0;
    // The list's project views and its search text.
    virtual void esquecerListaDoDono() = 0;
    virtual QCoro::Task<> recarregarLista() = 0;
    virtual void pararReligador() = 0;
    virtual void esquecerFalhasDeSsh() = 0;
    // A registered device polls the executor channels it was paired with.
    virtual void iniciarCanalExecutor() = 0;

    // ---- Others
    // The loaded conversation list.
    virtual const QList<Conversation>& conversas() const = 0;
    // The generation of the shared prompt queues, renewed when they are disposed.
    virtual qint64 geracaoDasFilas() const = 0;
    // What a "prompt_queue.updated" event does to the shared prompt queues.
    virtual QCoro::Task<> filaMudouPeloEvento(QString id) = 0;
    // The push session the account opens, feeds and ends.
    virtual PushLumora& push() = 0;
};

class SessaoDaConta : public QObject {
    Q_OBJECT
public:
    // What conectarNuvemDaCasa achieved; `motivo` says why not.
    struct ConexaoDaNuvem {
        QString motivo;
        bool ok = false;
    };

    explicit SessaoDaConta(AnfitriaoDaSessaoDaConta& anfitriao, QObject* pai = nullptr);
    ~SessaoDaConta() override;

    // -- conta.cpp: the account snapshot, the local owner and its switch.
    const std::optional<ZuAccount>& conta() const { return _conta; }
    const std::optional<QByteArray>& avatarDaConta() const { return _avatarDaConta; }
    // The account picture decoded, once per picture however many rows draw it; a null image
    // when there is none or it does not decode.
    QImage fotoDaConta() const;
    bool carregandoConta() const { return _carregandoConta; }
    // Renewed by every load, sign-out and guest start; a load that finds it changed drops its answer.
    qint64 geracaoDaConta() const { return _geracaoDaConta; }
    bool saindoDaConta() const { return _saindoDaConta; }
    // An account is signed in.
    bool contaConectada() const { return _conta.has_value(); }
    // The signed-in account's id; "" when none.
    QString idDaConta() const { return _conta ? _conta->id : QString(); }
    // The signed-in account is an administrator.
    bool souAdmin() const;
    // The account allows ZU mode.
    bool podeZu() const { return _conta && _conta->zu_mode; }
    // Preference "conta_local", trimmed and lower-cased; read anew on every call.
    QString contaDasConversas() const;
    // Inline "data:image…base64," avatars only; remote addresses are never fetched.
    static std::optional<QByteArray> lerAvatar(const QString& texto);
    // The account from the server (unless one is loaded and `forcar` is off). With `chaveEsperada`, asks
    // only while the sync profile still has that key (and `baseUrlEsperada`); `aoRecusarSessao` runs when
    // the server refuses the session.
    QCoro::Task<std::optional<ZuAccount>> carregarConta(bool forcar = false,
                                                        std::optional<QString> chaveEsperada = std::nullopt,
                                                        std::optional<QString> baseUrlEsperada = std::nullopt,
                                                        std::function<void()> aoRecusarSessao = nullptr);
    // The account load the boot and a new account profile start; tests put a stand-in in its place.
    QCoro::Task<> carregarContaPeloGancho(bool forcar);
    // Makes `novoDono` the local owner: another account's data is forgotten, a guest's work adopted.
    QCoro::Task<> trocarDonoLocal(QString novoDono);
    // At start: the saved snapshot when it may still be trusted; a sync profile without one shows the load.
    void restaurarDoRetrato();
    // The load shown at start ends without an account.
    void pararCarregamentoDaConta();

    // -- bandeja_uso.cpp: the tray's account lines and the usage counters.
    // The tray's short usage text; none without a carrier of the account.
    const std::optional<QString>& usoNaBandeja() const { return _usoNaBandeja; }
    // Unless forced, does nothing within 120 s of its last run; else hands the tray its lines.
    QCoro::Task<> atualizarBandeja(bool forcar);
    // Usage reported to the account; both never fail. Local AI tokens go only while signed
    // in with "contar_uso_ia_local" on; a saved command's use whenever a sync provider exists.
    QCoro::Task<> contarUsoDaIaLocal(qint64 entrada, qint64 saida);
    QCoro::Task<> contarUsoDeRecurso();

    // -- entrada_na_conta.cpp: signing in and out, the guest session, the no-contact mark.
    // Signs in (kind "signin") or up ("signup") on the account server, then enters the
    // session. Server errors reach the caller with nothing of the session changed.
    QCoro::Task<> entrarNaConta(QString email, QString indicacao, QString nome, QString tipo, QString senha);
    // Enters a session obtained by any sign-in.
    QCoro::Task<> entrarComSessao(ZuSessao sessao);
    // The device's guest session; a refused device session reaches the caller after the
    // owner switch.
    QCoro::Task<> comecarComoConvidado();
    // Signs out and falls back to the guest session; without one, no account profile stays.
    QCoro::Task<> sairDaConta();
    // The composer shows that the account server cannot be reached.
    bool semContato() const;
    // The application is in the foreground (what the session's background work checks).
    bool emPrimeiroPlano() const { return _anfitriao.emPrimeiroPlano(); }

    // -- eventos.cpp: the events stream and the network marks.
    // An event arrived since the stream was last (re)opened.
    bool eventosAoVivo() const { return _eventosAoVivo; }
    bool ligandoEventos() const { return _ligandoEventos; }
    // The stream position asked for on the next subscription.
    qint64 cursorDosEventos() const { return _cursorDosEventos; }
    const FluxoDeEventosZu* assinaturaDosEventos() const { return _assinaturaDosEventos.get(); }
    // The pending reconnection of the stream, if any.
    const relogio::Temporizador* temporizadorDosEventos() const { return _temporizadorDosEventos.get(); }
    // Brakes on the usage query and on the events stream after refused keys.
    const FreioDeRecusa& freioDoUso() const { return _freioDoUso; }
    const FreioDeRecusa& freioDosEventos() const { return _freioDosEventos; }
    // When the last network failure was seen; cleared by the next success.
    std::optional<qint64> falhaDeRedeEm() const { return _falhaDeRedeEm; }
    QCoro::Task<> ligarEventos();
    // The events stream the boot and a new account profile open; tests put a stand-in in its place.
    QCoro::Task<> ligarEventosPeloGancho();
    QCoro::Task<> desligarEventos();
    // The shutdown: no reconnection or device registration fires any more.
    void pararTemporizadores();
    // The shutdown: the subscription ends without a word.
    QCoro::Task<> encerrarEventos();
    void marcarRedeOk();
    void marcarFalhaDeRede();

    // -- aparelho.cpp: this device, its registration, push and the unread count.
    int naoLidas() const { return _naoLidas; }
    // The repeated registration of this device while signed in.
    const relogio::Temporizador* pulsoDoAparelho() const { return _pulsoDoAparelho.get(); }
    QCoro::Task<QString> garantirIdAparelho();
    QCoro::Task<> registrarAparelho(bool sincronizarAutomacoes = true);
    QCoro::Task<> atualizarNaoLidas();
    // Gives the push service its request sender, account, device id and foreground flag.
    void ligarPush();
    // ligarPush() was called on this session.
    bool pushLigado() const { return _vigiaDePush != nullptr; }
    // A push request under the confirmed account; throws "sem conta confirmada", or
    // "sessão alterada durante leitura do cofre" when the account changed meanwhile.
    QCoro::Task<Json> requisitarPushDaConta(QString metodo, QString caminho, Json corpo);
    // Announces a long-task event, its link pointing at the synced conversation.
    QCoro::Task<> avisarDeTarefaLonga(QString chave, QString link, QString texto, QString titulo);

    // -- servicos_da_casa.cpp: the house's MCP server, web search and hook executors.
    // Throws FalhaPesquisa without an account or a key.
    QCoro::Task<QList<ResultadoPesquisa>> pesquisarInternetNaCasa(QString consulta, int limite = 6);
    // Keeps the house MCP server configured with the account key while signed in.
    QCoro::Task<> ligarServidorDaCasa(bool forcarCatalogo = false);
    // The event bus's executors of notification and HTTP hooks.
    void registrarExecutoresDeHook();

    // -- nuvem_da_casa.cpp: the house cloud.
    // Asks the account server for the house cloud's address and token, keeps the token in
    // the vault and registers the cloud as an external executor.
    QCoro::Task<ConexaoDaNuvem> conectarNuvemDaCasa();

    // The session is let go for good (its root is retired): as at shutdown
    // no reconnection or device registration fires any more, the events subscription ends
    // without a word, and its long-mission watch no longer follows the missions.
    void desligar();
    // Test-only: fields set directly, without notifying.
    void definirContaParaTeste(std::optional<ZuAccount> conta);
    void definirCarregandoContaParaTeste(bool carregando);
    void definirSaindoDaContaParaTeste(bool saindo);
    void definirEventosAoVivoParaTeste(bool aoVivo);
    void definirUsoNaBandejaParaTeste(std::optional<QString> uso);
    void definirUltimaConsultaDoUsoParaTeste(std::optional<qint64> emMs);
    void definirNaoLidasParaTeste(int quantidade);
    // Test-only: counts an outcome for `identidade` in both refusal brakes.
    void registrarNosFreiosParaTeste(const QString& identidade, qint64 agoraMs, std::exception_ptr erro);
    // Test-only: stand-ins for the account load and the events stream started through their hooks;
    // empty puts the real ones back.
    void definirCarregarContaParaTeste(std::function<QCoro::Task<>(bool forcar)> carregar);
    void definirLigarEventosParaTeste(std::function<QCoro::Task<>()> ligar);

Q_SIGNALS:
    // Something this service's listeners show changed.
    void mudou();
    // The local owner of conversations is now `novoDono` (normalised); what belonged to the previous
    // one was already let go.
    void donoMudou(const QString& novoDono);

private:
    // How long a network failure keeps the composer's mark.
    static constexpr qint64 janelaDeFalhaDeRedeMs = 120'000;
    // The pending creation of the device id; concurrent callers share it.
    struct CriacaoDoIdAparelho;

    // -- conta.cpp
    // Whether the load that took `geracao` may still adopt what it read.
    QCoro::Task<bool> _aindaAtual(qint64 geracao, QString idDoPerfil, QString baseUrl,
                                  std::optional<QString> chaveCapturada);
    QCoro::Task<> _esquecerDadosDaConta();

    // -- entrada_na_conta.cpp
    // The guest owner key of this device id.
    static QString donoConvidado(const QString& idAparelho);

    // -- eventos.cpp
    // Profile id, base URL, both account flags and a hash of the key, joined by "|".
    QCoro::Task<QString> identidadeDaChave(ProviderProfile perfil);
    QCoro::Task<> _ligarEventos(ProviderProfile perfil);
    void _religarEventos();
    // One event, applied without holding back the next one.
    QCoro::Task<> _tratarEvento(ProviderProfile perfil, ZuSync cliente, QString identidade, ZuEvent evento,
                                qint64 geracaoDasFilas, QString idDaConta);

    AnfitriaoDaSessaoDaConta& _anfitriao;
    std::optional<ZuAccount> _conta;
    std::optional<QByteArray> _avatarDaConta;
    // The bytes last decoded and their picture.
    mutable QByteArray _bytesDaFoto;
    mutable QImage _fotoDaConta;
    FreioDeRecusa _freioDoUso;
    FreioDeRecusa _freioDosEventos;
    std::unique_ptr<FluxoDeEventosZu> _assinaturaDosEventos;
    std::shared_ptr<CriacaoDoIdAparelho> _idAparelhoEmCurso;
    bool _carregandoConta = false;
    qint64 _geracaoDaConta = 0;
    bool _saindoDaConta = false;
    bool _eventosAoVivo = false;
    bool _ligandoEventos = false;
    std::unique_ptr<relogio::Temporizador> _temporizadorDosEventos;
    qint64 _cursorDosEventos = 0;
    std::optional<qint64> _ultimaConsultaDoUso;
    std::optional<QString> _usoNaBandeja;
    int _naoLidas = 0;
    std::optional<qint64> _falhaDeRedeEm;
    std::unique_ptr<relogio::Temporizador> _pulsoDoAparelho;
    // The long-mission watch that feeds this device's notices; made once, by ligarPush.
    std::unique_ptr<VigiaDeTarefasLongas> _vigiaDePush;
    std::function<QCoro::Task<>(bool forcar)> _carregarContaGancho;
    std::function<QCoro::Task<>()> _ligarEventosGancho;
};

namespace app_state {

// The saved snapshot to show at start: only with a sync provider, a snapshot with an id
// and e-mail, and a local owner that is empty or that e-mail (never a guest).
std::optional<ZuAccount> contaDoRetratoLocal(const QString& contaLocal, const std::optional<Json>& retrato,
                                             bool temSyncProvider);

// The tray's short usage text: "sem limite", or the remaining share rounded, "% ", "restante".
QString textoDoUso(bool ilimitado, qint64 usado, qint64 limite);

// The (host, port) a network check probes for an http(s) address; none otherwise.
std::optional<std::pair<QString, int>> destinoDaSondaDeRede(const QString& endereco);

// The link with the first "/" + local id of a synced conversation replaced by its server id.
QString linkComIdRemoto(const QString& link, const QList<Conversation>& conversas);

} // namespace app_state
