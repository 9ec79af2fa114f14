#pragma once

// The local AI service: one process-wide object that keeps the local AI settings in the
// "ia_local" folder of Application Support, owns the inference engine, finds the models on
// this computer and measures the hardware, and publishes the running engine to the chat as
// the OpenAI-compatible provider "lumora-local" (its key lives only in memory). Before every
// chat turn the turn engine asks its route hook whether a turn on "lumora-local" runs as it
// is, moves to another profile or is refused.
//
// Everything runs on the interface thread as asynchronous operations that may interleave at
// their waits; the engine retires superseded starts by its own generation counter.

#include "core/base/json.h"
#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/models_provedor.h"
#include "core/turno/fallback_motor.h"
#include "ia_local/baixador.h"
#include "ia_local/cabimento.h"
#include "ia_local/catalogo.h"
#include "ia_local/leitor_gguf.h"
#include "ia_local/logos.h"
#include "ia_local/modelos_no_pc.h"
#include "ia_local/motor_local.h"
#include "ia_local/perfil_do_computador.h"
#include "ia_local/planejamento.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ControladorServidorLocal;
class PonteDoPc;
struct CredencialDaConta;

// "config.json" of the local AI folder.
struct ConfigIaLocal {
    bool ativo = false;
    QString pastaDeModelos;
    QString modeloAtivo;
    qint64 contexto = 8192;
    bool nuvemQuandoNaoAguentar = false;
    bool preferirCuda = false;
    QSet<QString> licencasAceitas;

    // Throws std::runtime_error when "contexto" is not a number or "licencasAceitas" not a list.
    static ConfigIaLocal fromJson(const Json& o);
    // The compact JSON text, keys in their fixed order, licences sorted.
    QByteArray toJson() const;
};

// The engine as the phone bridge sees it, built afresh on every request.
struct MotorParaPonte {
    QString estado;
    // The base address while the engine runs, else none.
    std::optional<QString> endereco;
    QString chave;
    QString apelido;
};

class CofreSeguro;

// What the local API server is tied to, compared whole: the signed-in account, the account the
// conversations belong to and the account-sync provider (its id and base URL). A change of any
// of them since the server's start stops it.
struct ContaDoServidorLocal {
    std::optional<QString> conta;
    QString contaDasConversas;
    std::optional<QString> idDaSincronia;
    std::optional<QString> urlDaSincronia;
    bool operator==(const ContaDoServidorLocal&) const = default;
};

// What the service needs of the central state: the provider list, the in-memory keys, the
// conversations' notices, the turn's route hook and the signed-in account.
class AnfitriaoDaIaLocal {
public:
    virtual ~AnfitriaoDaIaLocal() = default;
    virtual QList<ProviderProfile> perfis() const = 0;
    virtual QCoro::Task<> salvarPerfil(ProviderProfile perfil) = 0;
    virtual QCoro::Task<> removerPerfil(QString id) = 0;
    virtual void guardarChaveDaSessao(const QString& id, const QString& chave) = 0;
    virtual void esquecerChaveDaSessao(const QString& id) = 0;
    virtual void marcarQueSaiDoAr(const QString& id) = 0;
    virtual std::optional<QString> provedorAtivo() const = 0;
    virtual std::optional<ProviderProfile> motorDeReserva() const = 0;
    virtual QCoro::Task<> ativarProvedor(QString id) = 0;
    // Moves the conversations of "lumora-local" to the reserve engine with these notices.
    virtual QCoro::Task<> realocarConversasDoLocal(QString avisoDaCasa, QString avisoSemMotor) = 0;
    // Ids of the listed conversations, and of the open one, whose provider is `id`.
    virtual QStringList conversasDoProvedor(const QString& id) const = 0;
    virtual void definirAvisoDoMotor(const QString& conversaId, const QString& aviso) = 0;
    using Desvio = std::function<QCoro::Task<std::optional<RotaDeMotor>>(ProviderProfile, QString)>;
    virtual void instalarDesvio(Desvio desvio) = 0;
    virtual std::optional<QString> contaAtual() const = 0;
    // The local API server's tie; by default the signed-in account alone.
    virtual ContaDoServidorLocal contaDoServidorLocal() const { return {contaAtual(), {}, {}, {}}; }
    // The account-sync profile's base URL and key for the phone bridge's relay; none by default.
    virtual QCoro::Task<std::optional<CredencialDaConta>> credencialDaPonte();
    // The secret store that keeps the phone bridge's private key; none by default (the key then
    // lives in memory only).
    virtual CofreSeguro* cofreDaPonte() { return nullptr; }
};

class IaLocal : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t kProvedor[] = u"lumora-local";

    // The application's instance is the root's (`AppState::iaLocal()`, on the central state's
    // host) and is handed down to the screens; tests make their own with a host of their own
    // and a folder for "ia_local".
    IaLocal(std::unique_ptr<AnfitriaoDaIaLocal> anfitriao,
            std::optional<QString> pastaDoSuporte = std::nullopt, QObject* pai = nullptr);
    ~IaLocal() override;

    ConfigIaLocal config;
    std::optional<QString> pasta;
    MotorLocal motor;
    std::optional<PerfilDoComputador> perfil;
    bool analisando = false;
    QList<ModeloNoPc> modelosNoPc;
    // Headers by path of the models of the list; none for a file whose header could not be read.
    QHash<QString, std::optional<CabecalhoGguf>> cabecalhos;
    // The catalogue's logo of each model maker's organisation ("qwen", "google", …); filled by
    // the catalogue when it loads.
    QHash<QString, QString> logosPorOrganizacao;

    // ---- The catalogue, downloads and suggestions
    // The last loaded catalogue; models, families, logos and date are replaced together.
    QList<ModeloParaBaixar> catalogo;
    QList<FamiliaDoCatalogo> familias;
    std::optional<QDate> catalogoAtualizadoEm;
    bool carregandoCatalogo = false;
    // The sentence the page shows about the last accepted suggestion.
    QString avisoDaSugestao;
    // What went wrong with "config.json" (unreadable at the start, or a save that failed), for
    // the page to show; "" when nothing did (a later save that works clears it).
    const QString& problemaDaConfiguracao() const { return _problemaDaConfiguracao; }
    // Replaceable for tests: the catalogue's fetch and the downloader's free-space question.
    CatalogoIaLocal::Buscador buscadorDoCatalogo;
    Baixador::DiscoLivre discoLivre;

    QCoro::Task<> carregarCatalogo();
    std::optional<FamiliaDoCatalogo> familia(const QString& id) const;
    bool licencaJaAceita(const ModeloParaBaixar& m) const;
    QString logoDe(const QString& familiaId, const QString& autor = {}) const;
    // The model makers' logo pictures the local AI screens show.
    LogosDaIaLocal& logos() { return _logos; }
    // The model downloader, created on first use.
    Baixador& baixador();
    DownloadPtr baixar(const ModeloParaBaixar& m);
    std::optional<ModeloNoPc> jaBaixado(const ModeloParaBaixar& m) const;
    QCoro::Task<> cancelarDownload(QString id);
    std::optional<QString> sugestaoEmDownload() const;
    std::optional<PerfilDoComputador> perfilParaPlanejar() const;
    QCoro::Task<> aplicarSugestao(SugestaoLocal s);
    // Free bytes of the nearest existing folder's file system: the disk alone is asked.
    static std::optional<qint64> _discoLivre(const QString& pasta);

    // Replaceable for tests: the probes of the hardware analysis and the places of the scan.
    AnalisadorDoComputador::Executar executarDaAnalise;
    AnalisadorDoComputador::Ler lerDaAnalise;
    std::optional<PastasConhecidas> pastasConhecidas;
    // The route hook's wait while the engine starts.
    std::chrono::milliseconds passoDoDesvio{300};
    std::chrono::milliseconds limiteDoDesvio{240'000};

    QCoro::Task<> iniciar();
    QCoro::Task<> ativar();
    QCoro::Task<> desativar();
    // Stops the engine silently (the settings keep local AI on for the next start).
    QCoro::Task<> encerrar();
    // Run on every notification of the central state: the local API server checks its account,
    // and another signed-in account makes the phone bridge follow it (its relay runs under the
    // account's credential) when the bridge is up or wanted with local AI on.
    void contaTalvezMudou();
    bool encerradoParaTeste() const { return _parado; }
    QCoro::Task<> salvar();
    QCoro::Task<> usar(ModeloNoPc modelo);
    QCoro::Task<bool> remover(ModeloNoPc modelo);
    std::optional<ModeloNoPc> modeloAtivo() const;
    QString pastaDeModelos() const;
    QString pastaPadraoDeModelos() const;
    QCoro::Task<> atualizarModelosNoPc();
    EspecificacaoDoModelo especificacaoDe(const ModeloNoPc& modelo) const;
    std::optional<Veredito> veredito(const EspecificacaoDoModelo& ficha,
                                     std::optional<qint64> contexto = std::nullopt) const;
    QCoro::Task<> ligarMotor();
    // One analysis at a time: a call while one runs shares it (and its error).
    QCoro::Task<> analisar();
    bool cudaInstalado() const;
    // The state for paired phones: the hardware measured at most 20 s ago, the models, the
    // long-task hardware. Failures of the measures are left out, never passed on.
    QCoro::Task<Json> retratoParaAparelhos();
    MotorParaPonte motorParaPonte() const;
    // Replaceable for tests: the long-task hardware measure.
    std::function<QCoro::Task<HardwareTarefaLonga>()> medirTarefas;

    // The local API server's controller, made on first use.
    ControladorServidorLocal& servidorLocal();
    // The computer's phone bridge, made on first use; loaded by the start, told when local AI
    // is switched on or off, and taken down by the quit.
    PonteDoPc& ponteDoPc();
    // What the local API server is tied to now.
    ContaDoServidorLocal contaDoServidorLocal() const { return _anfitriao->contaDoServidorLocal(); }

    QCoro::Task<std::optional<RotaDeMotor>> desvioNaGeracaoParaTeste(ProviderProfile perfil, QString modelo);
    std::optional<ModeloNoPc> escolherAutomaticoParaTeste() const;
    bool iniciadoParaTeste() const { return _iniciado; }

Q_SIGNALS:
    void mudou();
    void _analiseTerminou();
    // A download's figures moved (its bytes, its speed) and nothing else changed: `mudou` is not
    // sent for it, so screens that show downloads refresh that download's bar and figures alone.
    void progressoDoDownload(QString id);

private:
    struct Analise {
        bool feita = false;
        std::exception_ptr erro;
    };
    QCoro::Task<> _analisarAgora();
    QCoro::Task<> _ligarAoAbrir();
    void _motorTalvezCaiu();
    QCoro::Task<> _registrarProvedor(QString apelido);
    QCoro::Task<> _tirarProvedor();
    PedidoPtr _pedidoPara(const ModeloNoPc& modelo, const std::optional<Veredito>& v) const;
    std::optional<ProviderProfile> _perfilDaCasa() const;
    void _notificar() { Q_EMIT mudou(); }
    // The local API server's steps of the start, of switching off and of the quit.
    QCoro::Task<> _limparOrfaosDoServidorLocal();
    QCoro::Task<> _pararServidorLocal();

    std::unique_ptr<AnfitriaoDaIaLocal> _anfitriao;
    std::unique_ptr<ControladorServidorLocal> _servidorLocal;
    std::unique_ptr<PonteDoPc> _ponteDoPc;
    QCoro::Task<> _iniciarPonte();
    void _sincronizarPonte();
    std::optional<QString> _pastaDoSuporte;
    bool _iniciado = false;
    bool _ouvindo = false;
    bool _parado = false;
    std::optional<QString> _contaAtual;
    QString _problemaDaConfiguracao;
    EstadoDoMotor _ultimoEstadoDoMotor = EstadoDoMotor::desligado;
    std::shared_ptr<Analise> _analise;
    PedidoPtr _pedidoMedido;
    std::optional<std::chrono::steady_clock::time_point> _retratoMedidoEm;
    quint64 _geracaoDaVarredura = 0;

    struct SugestaoPendente {
        SugestaoLocal sugestao;
        qint64 contexto = 0;
        bool preferirCuda = false;
        QString modeloAtivo;
    };
    void _largarSugestao();
    QCoro::Task<> _iniciarDownloads();
    std::unique_ptr<Baixador> _baixador;
    LogosDaIaLocal _logos;
    std::optional<SugestaoPendente> _sugestaoPendente;
    quint64 _geracaoDaSugestao = 0;

    QCoro::Task<> _concluirSugestao();
    void _downloadConcluido(DownloadPtr d);
};

namespace ia_local {
// A catalogue logo path that may be fetched: "logos/" and a plain lower-case ".webp" name.
bool caminhoDeLogoSeguro(const QString& caminho);
} // namespace ia_local
