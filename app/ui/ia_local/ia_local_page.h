#pragma once

// The local AI page: the screen from which a person turns the local AI on and off, watches and
// tests the inference engine and sees what this computer can run. One frame for every tab: the
// header with the engine's visible state and the on/off switch, the tab bar and a scrolling,
// centred column per tab. The page listens to the local AI service and redraws on each of its
// changes (once per pass of the event loop): the models and catalogue tabs are kept and make
// again only what changed, a download's progress touching its bars and figures alone (the other
// tabs are made again whole); one busy flag guards its long actions (the switch,
// a restart) and every outcome is told by one notice at the top of the window that replaces any
// earlier one. Hardware analyses and model scans are the service's asynchronous work: nothing
// here waits on the interface thread.

#include "core/app_state/servicos.h"
#include "core/registros/models_provedor.h"
#include "ia_local/baixador.h"
#include "ia_local/modelos_no_pc.h"
#include "ia_local/planejamento.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/vitrine.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class IaLocal;
namespace abas_no_lugar {
struct Downloads;
struct Modelos;
struct Catalogo;
} // namespace abas_no_lugar
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTimer;
class QVBoxLayout;

// The page's tabs, in tab order (a value's position is its tab index).
enum class AbaDaIaLocal { visao, motor, modelos, catalogo, computador, ajustes, servidor };

// What the page does in the chat: the providers, the open conversation and its settings.
struct ChatDaIaLocal {
    std::function<std::optional<ProviderProfile>(const QString& id)> perfil;
    std::function<std::optional<QString>()> conversaAberta;
    // The open conversation moves to this provider and model.
    std::function<QCoro::Task<>(QString provedor, QString modelo)> trocarConversa;
    std::function<void(const QString& conversaId)> dispensarAvisoDoMotor;
    std::function<QCoro::Task<>(QString id)> ativarProvedor;

    // Over the providers, the open conversation and the conversation settings given (the
    // central state's by default).
    static ChatDaIaLocal doApp(Provedores& provedores = servicos::provedores(),
                               const ConversaAberta& aberta = servicos::conversaAberta(),
                               AjustesDaConversa& ajustes = servicos::ajustes());
};

class IaLocalPage : public QWidget {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which the page is drawn again; `equipes` (asked for
    // when the phone card is built): the teams whose shared queues may run here.
    explicit IaLocalPage(AbaDaIaLocal abaInicial = AbaDaIaLocal::visao, bool carregarAoAbrir = true,
                         IaLocal* ia = nullptr, std::optional<ChatDaIaLocal> chat = std::nullopt,
                         QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos(),
                         std::function<EquipeEstado&()> equipes = &servicos::equipeEstado);
    ~IaLocalPage() override;

    // The tabs this page has so far, in tab order; the models, catalogue, computer, settings
    // and server tabs join them as they are built.
    static QList<AbaDaIaLocal> abasPresentes();
    static QString nomeDaAba(AbaDaIaLocal aba);
    static QString rotuloDaAba(AbaDaIaLocal aba);

    AbaDaIaLocal abaAtual() const;
    // Shows that tab (the overview for a tab the page does not have yet).
    void irPara(AbaDaIaLocal aba);
    bool ocupado() const { return _ocupado; }
    bool testando() const { return _testando; }
    const QList<double>& amostrasDeVelocidade() const { return _velocidades; }
    const QList<double>& amostrasDeMemoria() const { return _memorias; }
    const QString& erroDoPainel() const { return _erroDoPainel; }

    // Turns local AI on or off with the busy flag set; a failure is shown by the engine's state.
    QCoro::Task<> alternar(bool ligar);
    // The open conversation (when there is one) and the chat's next ones go to "lumora-local".
    QCoro::Task<> usarNoChat();
    QCoro::Task<> religar();
    // One short request to the running engine; its outcome is told by a notice.
    QCoro::Task<> testarMotor();
    // The context sizes offered for the active model with their verdicts: the usual sizes up to
    // the model's maximum, that maximum and the configured size; none without an active model or
    // a hardware profile.
    QList<OpcaoDeContexto> opcoesDeContexto() const;
    // Keeps `tokens` as the context size and restarts the engine on it when local AI is on.
    QCoro::Task<> escolherContexto(qint64 tokens);
    // Re-analyses the hardware; a failure shows in the overview's band until one succeeds.
    QCoro::Task<> reanalisarHardware();
    // Starts the service, then analyses the hardware (when never done) and rescans the models.
    QCoro::Task<> carregar();
    // Replaces any notice at the top of the window with `texto`.
    void aviso(const QString& texto);
    // Rebuilds the header and the tabs now (changes redraw on their own a moment later).
    void redesenhar();

    // ---- Models on this computer, downloads, the suggestion and the download start
    // At least one download is not finished.
    bool temDownloads() const;
    // The entry's unfinished download, or none.
    DownloadPtr downloadDe(const ModeloParaBaixar& m) const;
    // The catalogue family's colour, or none.
    std::optional<quint32> corDaFamilia(const QString& familia) const;
    // Asks, then deletes one of the app's own model files (every part of a split model).
    QCoro::Task<> remover(ModeloNoPc modelo);
    // The one way a model is downloaded: its licence accepted once, the free disk of the models
    // folder checked against its size, then the download queued (or the suggestion applied).
    QCoro::Task<> pedirLicencaEBaixar(ModeloParaBaixar m,
                                      std::optional<SugestaoLocal> sugestao = std::nullopt);
    QCoro::Task<> usarSugestao(SugestaoLocal s);
    // What the person wants to do, for the suggestion card.
    IntencaoLocal intencao() const { return _intencao; }
    void escolherIntencao(IntencaoLocal i);
    // The suggestion the card shows now, or none.
    std::optional<SugestaoLocal> sugestaoAtual() const;
    // The logo of a model file: its catalogue entry's, else its family's (40 square).
    QWidget* logoDoArquivo(const QString& nome, int tamanho = 40) const;

    // ---- The catalogue tab and the Hugging Face search
    const vitrine::FiltroDoCatalogo& filtro() const { return _filtro; }
    void definirFiltro(const vitrine::FiltroDoCatalogo& f);
    // The entry's fit seal at the configured context, or none without a hardware profile.
    std::optional<Selo> seloDe(const ModeloParaBaixar& m) const;
    // Searches Hugging Face for the search field's text; a failure keeps the earlier results.
    QCoro::Task<> buscar();
    QLineEdit* campoDaBusca() const { return _campoDaBusca; }
    const std::optional<QList<ResultadoDaBusca>>& resultadosDaBusca() const { return _resultadosHf; }
    // Reads the repository, lets the person choose one of its files under `linha`, downloads it.
    QCoro::Task<> abrirRepositorio(QString id, QPointer<QWidget> linha);
    // The popover's place in a window of `janela` under a row at `linha` (window coordinates).
    static QRect lugarDoPopover(QSize janela, QRect linha);

    // ---- The computer tab
    // One line of advice on what this kind of computer runs well.
    static QString resumoDoPc(const PerfilDoComputador& p);
    // The graphics meter's text: the cards found, or the unified memory of an Apple chip.
    static QString textoDaPlaca(const PerfilDoComputador& p);

    // ---- The settings tab
    // Lets the person pick another models folder, then saves, rescans and re-analyses; a
    // cancelled pick changes nothing. One change at a time.
    QCoro::Task<> trocarPasta();
    bool trocandoPasta() const { return _trocandoPasta; }
    // The engine log viewer: the engine's recent lines, else the last 200 lines of "motor.log".
    QCoro::Task<> verRegistro();
    // The folder picker, replaceable for tests: the starting folder in, the chosen one (or
    // none when cancelled) out.
    std::function<QCoro::Task<std::optional<QString>>(QString inicio)> escolherPasta;

    // Fixed in the product; tests shorten them.
    std::chrono::milliseconds limiteDoTeste{40'000};
    std::chrono::milliseconds conexaoDoTeste{5'000};
    // The hardware is measured again this often while the page loads on opening (20 s).
    void definirIntervaloDeAtualizacao(std::chrono::milliseconds intervalo);

private:
    void _pedirRedesenho();
    void _estilizar();
    void _reconstruirAba(int indice);
    void _registrarAmostra();
    QWidget* _cabecalho();
    QWidget* _aba(AbaDaIaLocal aba, const QList<QWidget*>& itens);
    QList<QWidget*> _painelLocal();
    QList<QWidget*> _abaMotorLocal();
    QWidget* _cartaoModeloAtivo();
    QWidget* _cartaoMotor();
    QWidget* _cartaoComputador();
    QWidget* _cartaoUsoRecente();
    QWidget* _cartaoSaude();
    QWidget* _cartaoQuemUsa();
    QWidget* _cartaoAtualizacoes();
    QWidget* _cartaoDownloadsVazio();
    QWidget* _cartaoUsarNoCelular();
    QWidget* _atalhos();
    QWidget* _autoSugestao();
    QWidget* _linhaModeloNoPc(const ModeloNoPc& m);
    QWidget* _cartaoDeDownloads();
    // One unfinished download's block of the downloads card; its figures and bar are set again
    // by _figurasDoBloco as the transfer moves.
    QWidget* _blocoDoDownload(const Download& d);
    static void _figurasDoBloco(QWidget* bloco, const Download& d);
    // A model file's family, logo and colour: its catalogue entry's, else its name's family's.
    struct MarcaDoArquivo {
        QString familia;
        QString logo;
        std::optional<quint32> cor;
    };
    MarcaDoArquivo _marcaDoArquivo(const QString& nome) const;
    QWidget* _barraDeFiltros();
    // The catalogue's empty state: nothing loaded (try again) or nothing left by the filters.
    QWidget* _vazioDoCatalogo();
    QWidget* _cardDoCatalogo(const ModeloParaBaixar& m, int largura);
    QWidget* _acaoDe(const ModeloParaBaixar& m, bool grande = false);
    QWidget* _buscaHf();
    QWidget* _linhaDaBusca(const ResultadoDaBusca& r);
    QCoro::Task<std::optional<ModeloParaBaixar>> _escolherNoRepositorio(RepositorioHf repo,
                                                                        QPointer<QWidget> linha);
    QList<QWidget*> _abaComputador();
    QWidget* _oQueCabe();
    QList<QWidget*> _abaAjustes();
    QWidget* _botaoParaAba(const QString& texto, AbaDaIaLocal aba, const QString& chave);
    QWidget* _botaoTestar();
    QWidget* _botaoRegistro();
    QWidget* _seletorDeContexto();
    QString _nomeDoModelo() const;
    // The width of a tab's centred column at the page's current width.
    int _larguraDoMiolo() const;
    QString _backend() const;
    void _atualizarPeriodicamente();

    IaLocal& _ia;
    std::function<EquipeEstado&()> _equipes;
    ChatDaIaLocal _chat;
    QTabBar* _barra = nullptr;
    // The tabs scroll sideways in this area when they do not fit, between two arrows of the
    // theme's icons (shown only then).
    QScrollArea* _rolagemDasAbas = nullptr;
    QToolButton* _setaDaEsquerda = nullptr;
    QToolButton* _setaDaDireita = nullptr;
    void _atualizarSetas();
    QStackedWidget* _pilha = nullptr;
    QVBoxLayout* _colunaDoCabecalho = nullptr;
    QWidget* _cabecalhoAtual = nullptr;
    QList<AbaDaIaLocal> _abas;
    QList<bool> _abaDesatualizada;
    QTimer* _redesenho = nullptr;
    QTimer* _atualizacao = nullptr;
    bool _ocupado = false;
    bool _testando = false;
    QString _erroDoPainel;
    QList<double> _velocidades;
    QList<double> _memorias;
    std::optional<double> _ultimaVelocidade;
    IntencaoLocal _intencao = IntencaoLocal::papear;
    vitrine::FiltroDoCatalogo _filtro;
    // Kept across rebuilds of the catalogue tab, so typing survives a redraw.
    QLineEdit* _campoDaBusca = nullptr;
    std::optional<QList<ResultadoDaBusca>> _resultadosHf;
    bool _buscando = false;
    QString _erroDaBusca;
    quint64 _geracaoDaBusca = 0;
    bool _trocandoPasta = false;

    // ---- The models and catalogue tabs are kept across the service's changes (abas_no_lugar):
    // a change makes again only the cards whose data changed, a download's progress touches only
    // its bar and figures, and only the cards in view are made.
    bool _abaNoLugar(AbaDaIaLocal aba) const;
    void _atualizarNoLugar(AbaDaIaLocal aba);
    // The tab's area was shown or resized: its cards are brought up to date (now, or once the
    // update that caused it ends).
    void _reverNoLugar(AbaDaIaLocal aba);
    bool _atualizandoNoLugar = false;
    // Bumped by every redraw but one asked only by a new filter: the search and suggestion
    // cards of the kept tabs are made again when it moves.
    quint64 _versaoDaPagina = 0;
    bool _soOFiltroMudou = false;
    // The redraw asked for: the catalogue alone when only its filter changed, else redesenhar.
    void _redesenharNaVez();
    void _atualizarModelosNoLugar();
    void _atualizarCatalogoNoLugar();
    void _atualizarDownloadsNoLugar(abas_no_lugar::Downloads& d);
    void _progressoDoDownload(const QString& id);
    void _figurasNoCatalogo(const Download& d);
    // What a catalogue card shows, as a signature: the same one keeps the card.
    QString _assinaturaDoCartao(const ModeloParaBaixar& m, int largura) const;
    std::unique_ptr<abas_no_lugar::Modelos> _modelosNoLugar;
    std::unique_ptr<abas_no_lugar::Catalogo> _catalogoNoLugar;
};

namespace ia_local_textos {
// The figures of a download's line: "10.0 / 12 GB", with " · 3.4 MB/s" while it transfers.
QString progressoDoDownload(const Download& d);
} // namespace ia_local_textos
